#include "ui/form_main.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QKeyEvent>
#include <QLayout>
#include <QMessageBox>
#include <QPainter>
#include <QStandardPaths>
#include <QToolButton>
#include <QUrl>

#include "environment/version.h"
#include "ui/application.h"
#include "ui/error_report.h"
#include "ui/fonts.h"
#include "ui/form_about.h"
#include "ui/form_help.h"
#include "ui/form_select.h"
#include "ui/pictures.h"

namespace cratory {

namespace {

constexpr const char* kUpdateUrl = CRATORY_UPDATE_URL;
constexpr const char* kCaption = "Cratory V$V$";
constexpr int kToolBarHeight = 44;
constexpr int kButtonWidth = 35;
constexpr int kButtonHeight = 36;
constexpr int kStripHeight = 50;
constexpr int kStatusHeight = 19;
constexpr int kPanel0Width = 200;
// Posted below the priority of a window's repaint, so it is handled after the
// frame that the same event asked for has been painted and sent.
const QEvent::Type kStartCueEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
constexpr int kAfterRepaint = Qt::LowEventPriority - 1;

constexpr int kClientHeight = kToolBarHeight + kBoardHeight + kStripHeight + kStatusHeight;  // 533

std::string Utf8(const QString& s) {
  return s.toStdString();
}

// The bar shows the window's face between an etched edge: a dark line along
// its top, a light one along its bottom. Painted here rather than by a style
// sheet, which would put a style of its own behind every widget of the window.
class EtchedToolBar final : public QToolBar {
 public:
  using QToolBar::QToolBar;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
  }
};

// To a screen reader the bar holds its commands and nothing else: the gaps
// between them and the extension button, which never shows here, are left
// out of what it reads.
class ToolBarAccessible final : public QAccessibleWidget {
 public:
  explicit ToolBarAccessible(QToolBar* bar) : QAccessibleWidget(bar, QAccessible::ToolBar) {}

  int childCount() const override { return static_cast<int>(Commands().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QToolButton*> commands = Commands();
    if (index < 0 || index >= commands.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(commands[index]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return static_cast<int>(Commands().indexOf(qobject_cast<QToolButton*>(child->object())));
  }

 private:
  QList<QToolButton*> Commands() const {
    QList<QToolButton*> commands;
    for (QObject* o : object()->children()) {
      auto* button = qobject_cast<QToolButton*>(o);
      if (button && !button->isHidden()) commands.append(button);
    }
    return commands;
  }
};

QAccessibleInterface* ToolBarAccessibleFor(const QString&, QObject* object) {
  auto* bar = dynamic_cast<EtchedToolBar*>(object);
  return bar ? new ToolBarAccessible(bar) : nullptr;
}

std::optional<Direction> ArrowOf(int key) {
  switch (key) {
    case Qt::Key_Left:
      return kLeft;
    case Qt::Key_Up:
      return kUp;
    case Qt::Key_Right:
      return kRight;
    case Qt::Key_Down:
      return kDown;
    default:
      return kOtherKey;
  }
}

}  // namespace

TFormMain::TFormMain(Settings& settings, SoundOutput& sound, QWidget* parent)
    : QMainWindow(parent), game_(*this, settings), settings_(&settings), sound_(sound) {
  SetUpWindow();
  BuildToolBar();
  BuildBoard();
  BuildStatusLine();
  KeepKeysOnWindow();
  RunHandler(this, [this] { FormCreate(); });
}

TFormMain::~TFormMain() = default;

// ---- Building the window ----

namespace {

// The installed icon theme has the crate drawn at every size; the built-in
// one is for a game run from its build. The window carries the theme's sizes
// up to 64 pixels only: those are the ones a title bar, task bar or window
// switcher draws, while menus and software centres take every size from the
// theme through the desktop entry. On X11 each size a window carries is
// decoded and copied into its icon property at start: the 128 and 256 pixel
// ones would cost it about 0.4 MiB. The files are found where the package
// puts them and read by the PNG decoder, not through Qt's theme lookup,
// which guesses each file's format by loading every image plugin (about
// 0.3 MiB more at start).
QIcon WindowIcon() {
  QIcon icon;
  for (const int size : {16, 22, 24, 32, 48, 64}) {
    const QString file = QStandardPaths::locate(
        QStandardPaths::GenericDataLocation,
        QStringLiteral("icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(QLatin1String(kAppId)));
    const QImage image = file.isEmpty() ? QImage() : BuiltinImage(file);
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon.isNull() ? BuiltinIcon(":/images/mainicon.png") : icon;
}

}  // namespace

void TFormMain::SetUpWindow() {
  setObjectName("FormMain");
  setWindowTitle(kCaption);
  setWindowIcon(WindowIcon());
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  InstallCjkFallback();
  setFont(MainWindowFont());
}

void TFormMain::BuildToolBar() {
  [[maybe_unused]] static const bool once =
      (QAccessible::installFactory(ToolBarAccessibleFor), true);
  ToolBar1 = new EtchedToolBar(this);
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setAccessibleName("工具栏");
  ToolBar1->setMovable(false);
  ToolBar1->setFloatable(false);
  ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
  ToolBar1->setIconSize(QSize(16, 16));
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  // The bar keeps its designed height whatever its buttons ask for.
  ToolBar1->setFixedHeight(kToolBarHeight);
  ToolBar1->layout()->setContentsMargins(0, 3, 0, 3);
  ToolBar1->layout()->setSpacing(0);

  AddCommand("TBLevel", "选关", 5, &TFormMain::TBLevelClick);
  AddGap(18);
  AddCommand("TBStart", "开始", 0, &TFormMain::TBStartClick);
  undoAction_ = AddCommand("TBUndo", "撤销", 4, &TFormMain::TBUndoClick);
  undoAction_->setEnabled(false);
  AddGap(22);
  soundAction_ = AddCommand("TBSound", "声音", 1, &TFormMain::TBSoundClick);
  soundAction_->setCheckable(true);
  soundAction_->setChecked(true);
  AddGap(21);
  AddCommand("TBUpdate", "更新", 7, &TFormMain::TBUpdateClick);
  AddGap(17);
  AddCommand("TBHelp", "帮助", 6, &TFormMain::TBHelpClick);
  AddCommand("TBAbout", "关于", 2, &TFormMain::TBAboutClick);
  AddGap(30);
  AddCommand("TBQuit", "退出", 3, &TFormMain::TBQuitClick);
  addToolBar(Qt::TopToolBarArea, ToolBar1);
}

// A command of the toolbar: its action runs the handler, its button shows the
// image tbN.png over the caption and carries the command's name.
QAction* TFormMain::AddCommand(const char* name, const QString& caption, int image,
                               Handler handler) {
  QAction* action =
      ToolBar1->addAction(BuiltinIcon(QStringLiteral(":/images/tb%1.png").arg(image)), caption);
  connect(action, &QAction::triggered, this,
          [this, handler] { RunHandler(this, [this, handler] { (this->*handler)(); }); });
  QWidget* button = ToolBar1->widgetForAction(action);
  button->setObjectName(name);
  button->setFont(MainWindowFont());
  button->setFixedSize(kButtonWidth, kButtonHeight);
  return action;
}

void TFormMain::AddGap(int width) {
  auto* gap = new QWidget(ToolBar1);
  gap->setFixedSize(width, kButtonHeight);
  ToolBar1->addWidget(gap);
}

void TFormMain::BuildBoard() {
  // The window's own colour, black, shows in the strip below the board.
  auto* central = new QWidget(this);
  central->setObjectName("Client");
  QPalette black = central->palette();
  black.setColor(QPalette::Window, Qt::black);
  central->setPalette(black);
  central->setAutoFillBackground(true);
  central->setFixedSize(kBoardWidth, kBoardHeight + kStripHeight);
  bkground = new BoardView(central);
  bkground->setObjectName("bkground");
  bkground->setAccessibleName("棋盘");
  bkground->move(0, 0);
  // Sound is opened once the window is up, so start-up never waits for it.
  bkground->AfterFirstFrame([this] { sound_.Prepare(); });
  setCentralWidget(central);
}

void TFormMain::BuildStatusLine() {
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setAccessibleName("状态栏");
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->setFixedHeight(kStatusHeight);
  Panel0 = new QLabel(StatusBar1);
  Panel0->setObjectName("Panel0");
  Panel1 = new QLabel(StatusBar1);
  Panel1->setObjectName("Panel1");
  for (QLabel* panel : {Panel0, Panel1}) {
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setIndent(2);
  }
  setStatusBar(StatusBar1);
  // The panels fill the line edge to edge, without the status bar's own
  // margins, the last one to the window's right edge. Their places are fixed
  // as the window's size is, so a new text is only painted: no layout is
  // asked for on every key.
  Panel0->setGeometry(0, 0, kPanel0Width, kStatusHeight);
  Panel1->setGeometry(kPanel0Width, 0, kBoardWidth - kPanel0Width, kStatusHeight);
  for (QLabel* panel : {Panel0, Panel1}) panel->setFixedSize(panel->size());
}

void TFormMain::KeepKeysOnWindow() {
  // The window is the only thing that takes keys.
  for (QWidget* w : findChildren<QWidget*>()) w->setFocusPolicy(Qt::NoFocus);
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(kBoardWidth, kClientHeight);
}

// ---- Start and stop ----

void TFormMain::FormCreate() {
  updateUrl_ = kUpdateUrl;
  game_.ClearBoard();
  // The window is fixed to the board's width in the constructor; the frame
  // around it is the window manager's.
  // A file that can't be read is reported and read again once the player
  // has seen the report; if it still can't be, the game starts from the
  // defaults and, not knowing the player's values, leaves them alone. The
  // window is not shown yet, so the report stands on its own, in the middle
  // of the screen rather than over where the window is yet to go.
  const std::optional<Settings::StartValues> saved =
      settings_->ReadStartValues([](const std::string& error) { ShowErrorReport(nullptr, error); });
  knowsSavedValues_ = saved.has_value();
  const Settings::StartValues start = saved.value_or(Settings::StartValues{});
  soundAction_->setChecked(start.soundOn);
  game_.Start(start.lastLevel, start.soundOn);
  setWindowTitle(QString::fromStdString(StampVersion(Utf8(windowTitle()), kVersionText)));
}

bool TFormMain::FormClose() {
  if (!settings_) return true;
  if (knowsSavedValues_) {
    settings_->WriteLastLevel(game_.State().LevelNo);
    settings_->WriteSoundOn(game_.State().SoundOn);
  }
  settings_ = nullptr;
  return true;
}

void TFormMain::closeEvent(QCloseEvent* event) {
  bool closed = false;
  RunHandler(this, [&] { closed = FormClose(); });
  // A refused write keeps the window open; the next close tries again.
  if (closed) {
    event->accept();
  } else {
    event->ignore();
  }
}

// ---- Keys ----

bool TFormMain::event(QEvent* event) {
  if (event->type() == kStartCueEvent) {
    StartWaitingCue();
    return true;
  }
  // Tab and Backtab would move the focus; here they are keys like any other.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      keyPressEvent(key);
      return true;
    }
  }
  return QMainWindow::event(event);
}

bool TFormMain::focusNextPrevChild(bool) {
  return false;
}

void TFormMain::keyPressEvent(QKeyEvent* event) {
  RunHandler(this, [this, event] { formKeyDown(event); });
}

void TFormMain::formKeyDown(QKeyEvent* event) {
  game_.KeyDown(ArrowOf(event->key()));
}

// ---- Toolbar ----

void TFormMain::TBStartClick() {
  game_.Restart();
}

void TFormMain::TBLevelClick() {
  TFormSelect dialog(this);
  dialog.SetLevel(game_.State().LevelNo);
  if (dialog.exec() == QDialog::Accepted) game_.ChooseLevel(dialog.Level());
}

void TFormMain::TBUndoClick() {
  game_.Undo();
}

void TFormMain::TBSoundClick() {
  game_.SetSoundOn(soundAction_->isChecked());
}

void TFormMain::TBUpdateClick() {
  QDesktopServices::openUrl(QUrl(updateUrl_));
}

void TFormMain::TBHelpClick() {
  TFormHelp help(this);
  help.exec();
}

void TFormMain::TBAboutClick() {
  TFormAbout about(this);
  about.exec();
}

void TFormMain::TBQuitClick() {
  close();
}

// ---- What the rules ask of the window ----

// A cue starts as soon as the frame its event draws has gone to the screen,
// not before: the sound's start would take the processor from that frame
// just when the player looks for it, and the sound comes a frame's time
// later, long before anyone could hear the difference. A second cue in the
// same event starts the first at once, so the newest still cuts it.
void TFormMain::PlayCue(Cue cue) {
  StartWaitingCue();
  waitingCue_ = cue;
  QCoreApplication::postEvent(this, new QEvent(kStartCueEvent), kAfterRepaint);
}

void TFormMain::StartWaitingCue() {
  if (waitingCue_) sound_.Play(*std::exchange(waitingCue_, std::nullopt));
}

void TFormMain::ShowLevelText(const std::string& text) {
  Panel0->setText(QString::fromStdString(text));
  DescribeBoard();
}

void TFormMain::ShowMoveText(const std::string& text) {
  Panel1->setText(QString::fromStdString(text));
  DescribeBoard();
}

// A screen reader hears what the status line shows: the level and the moves.
void TFormMain::DescribeBoard() {
  bkground->setAccessibleDescription(Panel0->text() + "，" + Panel1->text());
}

void TFormMain::SetUndoEnabled(bool enabled) {
  undoAction_->setEnabled(enabled);
}

void TFormMain::DrawBoard(const Board& board) {
  bkground->Draw(board);
}

void TFormMain::TellMove(const std::string& report) {
  bkground->Tell(QString::fromStdString(report));
}

void TFormMain::ShowMessage(const std::string& text) {
  QString shown = QString::fromStdString(text);
  shown.replace('\r', '\n');
  UseQtTranslation();
  QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), shown, QMessageBox::Ok, this);
  box.setEscapeButton(QMessageBox::Ok);
  box.setDefaultButton(QMessageBox::Ok);
  box.exec();
}

}  // namespace cratory
