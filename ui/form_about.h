#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace cratory {

// An underlined link that opens its address when clicked, or when Enter is
// pressed while it has the focus (Tab brings it there), and, once the address
// has been opened, shows its visited colour. Screen readers know it as a link
// that can be pressed.
class UrlLabel final : public QLabel {
 public:
  UrlLabel(const QString& caption, const QUrl& link, QWidget* parent);
  const QUrl& Link() const { return link_; }
  bool Visited() const { return visited_; }
  // Asks the desktop to open the address.
  void Open();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void SetColour(const QColor& colour);
  QUrl link_;
  bool visited_ = false;
};

// The About window: the icon (Image1), the name (Label1) and version
// (Label2), the home page (Label5, RzURLLabel4) and mail (Label6,
// RzURLLabel1) links, and the close button (Button1).
class TFormAbout final : public QDialog {
 public:
  explicit TFormAbout(QWidget* parent);

 private:
  void AddTitle();
  void AddLinks();
  void AddCloseButton();
  void Button1Click();

  QLabel* Label5 = nullptr;
  UrlLabel* RzURLLabel4 = nullptr;
  QLabel* Label6 = nullptr;
  UrlLabel* RzURLLabel1 = nullptr;
  QLabel* Image1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QPushButton* Button1 = nullptr;
};

inline constexpr const char* kHomePage = CRATORY_HOME_PAGE;
inline constexpr const char* kMailAddress = CRATORY_MAIL;

}  // namespace cratory
