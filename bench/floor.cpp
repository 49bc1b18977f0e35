// The floor: the least a Qt program of the game's shape does on this machine.
// A window of the game's size with the same toolbar (captions and pictures),
// a status line of two panels, and a 480 x 420 picture built from 224 sprite
// copies that is drawn anew on every key press. No game, no settings file, no
// sound. Timed from outside side by side with the game.
#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <array>

namespace {

constexpr int kCell = 30, kRows = 14, kCols = 16;

class Picture final : public QWidget {
 public:
  explicit Picture(QWidget* parent)
      : QWidget(parent), image_(kCols * kCell, kRows * kCell, QImage::Format_RGB32) {
    const char* names[] = {"black", "qiang", "diban", "ybox", "rbox", "boxok", "pushd1"};
    for (std::size_t i = 0; i < sprites_.size(); ++i) {
      sprites_[i] = QImage(QStringLiteral(":/images/%1.bmp").arg(names[i]))
                        .convertToFormat(QImage::Format_RGB32);
    }
    setFixedSize(image_.size());
    setAttribute(Qt::WA_OpaquePaintEvent);
    Draw();
  }

  // Every key press moves the keeper one square and redraws all 224 squares.
  void Step() {
    ++step_;
    Draw();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, image_); }

 private:
  void Draw() {
    QPainter painter(&image_);
    for (int row = 0; row < kRows; ++row) {
      for (int col = 0; col < kCols; ++col) {
        int sprite = (row * 7 + col * 3) % 6;
        if (row == 7 && col == 8 + step_ % 2) sprite = 6;
        painter.drawImage(col * kCell, row * kCell, sprites_[sprite]);
      }
    }
  }

  QImage image_;
  std::array<QImage, 7> sprites_;
  int step_ = 0;
};

class Window final : public QMainWindow {
 public:
  Window() {
    setWindowTitle("Floor");
    auto* bar = new QToolBar(this);
    bar->setMovable(false);
    bar->setFixedHeight(44);
    const char* captions[] = {"选关", "开始", "撤销", "声音", "更新", "帮助", "关于", "退出"};
    const int images[] = {5, 0, 4, 1, 7, 6, 2, 3};
    for (int i = 0; i < 8; ++i) {
      auto* button = new QToolButton(bar);
      button->setText(QString::fromUtf8(captions[i]));
      button->setIcon(QIcon(QStringLiteral(":/images/tb%1.png").arg(images[i])));
      button->setIconSize(QSize(16, 16));
      button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
      button->setAutoRaise(true);
      button->setFixedSize(35, 36);
      bar->addWidget(button);
    }
    addToolBar(Qt::TopToolBarArea, bar);

    auto* central = new QWidget(this);
    QPalette black = central->palette();
    black.setColor(QPalette::Window, Qt::black);
    central->setPalette(black);
    central->setAutoFillBackground(true);
    central->setFixedSize(480, 470);
    picture_ = new Picture(central);
    setCentralWidget(central);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    status->setFixedHeight(19);
    auto* panels = new QWidget(status);
    auto* row = new QHBoxLayout(panels);
    row->setContentsMargins(0, 0, 0, 0);
    left_ = new QLabel(QString::fromUtf8("第 1 关"), panels);
    left_->setFixedWidth(200);
    right_ = new QLabel(panels);
    row->addWidget(left_);
    row->addWidget(right_, 1);
    panels->setGeometry(0, 0, 480, 19);
    setStatusBar(status);

    for (QWidget* w : findChildren<QWidget*>()) w->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(480, 533);
  }

 protected:
  void keyPressEvent(QKeyEvent*) override {
    right_->setText(QString::number(++keys_));
    picture_->Step();
  }

 private:
  Picture* picture_ = nullptr;
  QLabel* left_ = nullptr;
  QLabel* right_ = nullptr;
  int keys_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Window window;
  window.show();
  return app.exec();
}
