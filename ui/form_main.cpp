#include "ui/form_main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <exception>

#include "environment/app_dir.h"
#include "environment/error_text.h"
#include "environment/version.h"
#include "ui/fonts.h"
#include "ui/form_about.h"
#include "ui/form_help.h"
#include "ui/form_select.h"

namespace cratory {

namespace {

constexpr const char* kUpdateUrl = CRATORY_UPDATE_URL;
constexpr const char* kCaption = "Cratory V$V$";
constexpr int kToolBarHeight = 44;
constexpr int kStripHeight = 50;
constexpr int kStatusHeight = 19;
constexpr int kClientHeight = kToolBarHeight + kBoardHeight + kStripHeight + kStatusHeight;  // 533

std::string Utf8(const QString& s) {
  return s.toStdString();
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

QString ApplicationTitle() {
  return QString::fromStdString(cratory::ApplicationTitle(
      Utf8(QFileInfo(QCoreApplication::applicationFilePath()).fileName())));
}

QString DecodeFileNames(const std::string& text) {
  const QByteArray bytes = QByteArray::fromStdString(text);
  QString decoded = QFile::decodeName(bytes);
  if (QFile::encodeName(decoded) == bytes) return decoded;
  // Decoded piece by piece: the shortest run of one to four bytes that the
  // codec reads and writes back unchanged is one character.
  decoded.clear();
  qsizetype at = 0;
  while (at < bytes.size()) {
    qsizetype taken = 0;
    for (qsizetype length = 1; length <= 4 && at + length <= bytes.size() && !taken; ++length) {
      const QByteArray piece = bytes.mid(at, length);
      const QString character = QFile::decodeName(piece);
      if (QFile::encodeName(character) != piece) continue;
      decoded += character;
      taken = length;
    }
    if (!taken) {
      decoded +=
          "\\x" +
          QString::number(static_cast<uchar>(bytes[at]), 16).rightJustified(2, '0').toUpper();
      taken = 1;
    }
    at += taken;
  }
  return decoded;
}

void ShowErrorReport(QWidget* owner, const std::string& message) {
  QMessageBox box(QMessageBox::Critical, ApplicationTitle(),
                  DecodeFileNames(ErrorReportText(message)), QMessageBox::Ok, owner);
  box.exec();
}

bool RunHandler(QWidget* owner, const std::function<void()>& handler) {
  try {
    handler();
    return true;
  } catch (const std::exception& e) {
    ShowErrorReport(owner, e.what());
  } catch (...) {
    ShowErrorReport(owner, "Unknown error");
  }
  return false;
}

BoardView::BoardView(QWidget* parent) : QWidget(parent), picture_(MakeBoardPicture()) {
  setFixedSize(kBoardWidth, kBoardHeight);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void BoardView::paintEvent(QPaintEvent*) {
  // Posted, so it runs once this frame has gone to the screen.
  if (afterFirstFrame_) QTimer::singleShot(0, this, std::exchange(afterFirstFrame_, nullptr));
  QPainter painter(this);
  const qreal ratio = devicePixelRatioF();
  const int whole = static_cast<int>(std::ceil(ratio - 1e-6));
  if (whole <= 1 || qFuzzyCompare(ratio, qreal(whole))) {
    // At a whole factor each pixel of the art becomes a crisp square block.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(rect(), picture_);
    return;
  }
  // Between whole factors the art is first enlarged in whole blocks to the
  // next factor up and then reduced smoothly to fill the board's area: only
  // the edges between pixels of the art are blended, and by at most one
  // screen pixel, where plain sampling would make squares of uneven sizes.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(rect(), picture_.scaled(picture_.size() * whole, Qt::IgnoreAspectRatio,
                                            Qt::FastTransformation));
}

TFormMain::TFormMain(std::string appDir, Settings& settings, SoundOutput& sound, QWidget* parent)
    : QMainWindow(parent),
      sprites_(SpriteSet::Builtin()),
      appDir_(std::move(appDir)),
      settings_(&settings),
      sound_(sound) {
  setObjectName("FormMain");
  setWindowTitle(kCaption);
  setWindowIcon(QIcon(":/images/mainicon.png"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  InstallCjkFallback();
  setFont(MainWindowFont());

  BuildToolBar();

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
  bkground->move(0, 0);
  // Sound is opened once the window is up, so start-up never waits for it.
  bkground->AfterFirstFrame([this] { sound_.Prepare(AllCuePaths(appDir_)); });
  setCentralWidget(central);

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->setFixedHeight(kStatusHeight);
  StatusBar1->setStyleSheet(
      "QStatusBar { margin: 0; padding: 0; } QStatusBar::item { border: 0; }");
  auto* panels = new QWidget(StatusBar1);
  auto* row = new QHBoxLayout(panels);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  Panel0 = new QLabel(panels);
  Panel0->setObjectName("Panel0");
  Panel0->setFixedWidth(200);
  Panel1 = new QLabel(panels);
  Panel1->setObjectName("Panel1");
  for (QLabel* panel : {Panel0, Panel1}) {
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setIndent(2);
    row->addWidget(panel);
  }
  row->setStretch(1, 1);
  setStatusBar(StatusBar1);
  // The panels fill the line edge to edge, without the status bar's own margins;
  // the window never changes its size.
  panels->setGeometry(0, 0, kBoardWidth, kStatusHeight);

  // The window is the only thing that takes keys.
  for (QWidget* w : findChildren<QWidget*>()) w->setFocusPolicy(Qt::NoFocus);
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(kBoardWidth, kClientHeight);

  RunHandler(this, [this] { FormCreate(); });
}

TFormMain::~TFormMain() = default;

void TFormMain::AddSeparator(int width) {
  auto* gap = new QWidget(ToolBar1);
  gap->setFixedSize(width, 36);
  ToolBar1->addWidget(gap);
}

QToolButton* TFormMain::AddButton(const QString& caption, int image, void (TFormMain::*handler)()) {
  auto* button = new QToolButton(ToolBar1);
  button->setText(caption);
  button->setIcon(QIcon(QStringLiteral(":/images/tb%1.png").arg(image)));
  button->setIconSize(QSize(16, 16));
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setAutoRaise(true);
  button->setFont(MainWindowFont());
  button->setFixedSize(35, 36);
  connect(button, &QToolButton::clicked, this,
          [this, handler] { RunHandler(this, [this, handler] { (this->*handler)(); }); });
  ToolBar1->addWidget(button);
  return button;
}

void TFormMain::BuildToolBar() {
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setMovable(false);
  ToolBar1->setFloatable(false);
  ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
  ToolBar1->setFixedHeight(kToolBarHeight);
  ToolBar1->setStyleSheet(
      "QToolBar { spacing: 0px; padding: 0px; margin: 0px;"
      " border-top: 1px solid palette(mid); border-bottom: 1px solid palette(light); }"
      " QToolButton { padding: 0px; margin: 0px; }");
  ToolBar1->layout()->setContentsMargins(0, 3, 0, 3);
  ToolBar1->layout()->setSpacing(0);

  TBLevel = AddButton("选关", 5, &TFormMain::TBLevelClick);
  AddSeparator(18);
  TBStart = AddButton("开始", 0, &TFormMain::TBStartClick);
  TBUndo = AddButton("撤销", 4, &TFormMain::TBUndoClick);
  TBUndo->setEnabled(false);
  AddSeparator(22);
  TBSound = AddButton("声音", 1, &TFormMain::TBSoundClick);
  TBSound->setCheckable(true);
  TBSound->setChecked(true);
  AddSeparator(21);
  TBUpdate = AddButton("更新", 7, &TFormMain::TBUpdateClick);
  AddSeparator(17);
  TBHelp = AddButton("帮助", 6, &TFormMain::TBHelpClick);
  TBAbout = AddButton("关于", 2, &TFormMain::TBAboutClick);
  AddSeparator(30);
  TBQuit = AddButton("退出", 3, &TFormMain::TBQuitClick);

  const std::pair<QToolButton**, const char*> names[] = {
      {&TBLevel, "TBLevel"},   {&TBStart, "TBStart"}, {&TBUndo, "TBUndo"},   {&TBSound, "TBSound"},
      {&TBUpdate, "TBUpdate"}, {&TBHelp, "TBHelp"},   {&TBAbout, "TBAbout"}, {&TBQuit, "TBQuit"}};
  for (const auto& [button, name] : names) (*button)->setObjectName(name);
  addToolBar(Qt::TopToolBarArea, ToolBar1);
}

// ---- Start and stop ----

void TFormMain::FormCreate() {
  updateUrl_ = kUpdateUrl;
  game_.ClearBoard();
  // The window is fixed to the board's width in the constructor; the frame
  // around it is the window manager's.
  const std::int32_t level = settings_->ReadLastLevel();
  const bool soundOn = settings_->ReadSoundOn();
  TBSound->setChecked(soundOn);
  game_.Start(level, soundOn);
  setWindowTitle(QString::fromStdString(StampVersion(Utf8(windowTitle()), kVersionText)));
}

bool TFormMain::FormClose() {
  if (!settings_) return true;
  settings_->WriteLastLevel(game_.State().LevelNo);
  settings_->WriteSoundOn(game_.State().SoundOn);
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
  dialog.SPLevel->setValue(game_.State().LevelNo);
  dialog.exec();
  if (dialog.SPLevel->Tag == 1) game_.ChooseLevel(dialog.SPLevel->value());
}

void TFormMain::TBUndoClick() {
  game_.Undo();
}

void TFormMain::TBSoundClick() {
  game_.SetSoundOn(TBSound->isChecked());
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
  about.Label2->setText(
      QString::fromStdString(StampVersion(Utf8(about.Label2->text()), kVersionText)));
  about.Label2->adjustSize();
  about.exec();
}

void TFormMain::TBQuitClick() {
  close();
}

// ---- What the rules ask of the window ----

void TFormMain::PlayCue(Cue cue) {
  sound_.Play(CuePath(appDir_, cue));
}

void TFormMain::ShowLevelText(const std::string& text) {
  Panel0->setText(QString::fromStdString(text));
}

void TFormMain::ShowMoveText(const std::string& text) {
  Panel1->setText(QString::fromStdString(text));
}

void TFormMain::SetUndoEnabled(bool enabled) {
  TBUndo->setEnabled(enabled);
}

void TFormMain::DrawBoard(const Board& board) {
  cratory::DrawBoard(bkground->Picture(), sprites_, board);
  bkground->update();
}

void TFormMain::ShowMessage(const std::string& text) {
  QString shown = QString::fromStdString(text);
  shown.replace('\r', '\n');
  QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), shown, QMessageBox::Ok, this);
  box.setEscapeButton(QMessageBox::Ok);
  box.setDefaultButton(QMessageBox::Ok);
  box.exec();
}

std::int32_t TFormMain::ReadBestCount(std::int32_t levelNo) {
  return settings_ ? settings_->ReadBestCount(levelNo) : 0;
}

void TFormMain::WriteBestCount(std::int32_t levelNo, std::int32_t count) {
  if (settings_) settings_->WriteBestCount(levelNo, count);
}

}  // namespace cratory
