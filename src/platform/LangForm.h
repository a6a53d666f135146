// The base of the system's dialog and window forms: texts from the user-interface dictionary
// by component name, and modal display centred over the main Logo window.
#pragma once
#include <QDialog>
#include <QGroupBox>
#include <functional>
#include <string>
#include <vector>

class QRadioButton;
class QButtonGroup;

// A group box of radio buttons whose items are localised by number.
class TRadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  explicit TRadioGroup(QWidget* parent = nullptr);
  QRadioButton* AddItem(const QString& text);
  int ItemCount() const { return int(items_.size()); }
  QRadioButton* Item(int index) const { return items_.at(size_t(index)); }
  int ItemIndex() const;

 private:
  std::vector<QRadioButton*> items_;
  QButtonGroup* group_;
};

// Localises every named component of form (texts, hints, radio items, memo lines) from the
// sections, in creation order. Components without an entry keep their texts.
void LocaliseFormComponents(QWidget* form, const std::vector<std::string>& sections);

class TLangForm : public QDialog {
  Q_OBJECT
 public:
  // classChain: the form's own class first, then its ancestors, e.g. {"TFontSet", "TLangForm"}.
  TLangForm(QWidget* parent, std::vector<std::string> classChain);

  // Caption from the own section's "$", then the components. A derived form calls it once at
  // the end of its constructor, when its components exist.
  void Localise();

  virtual bool CentreOnMainWindow() const { return true; }
  // Centres (unless maximised or no main window) and runs the modal loop; the modal result.
  int ShowModal();

  const std::vector<std::string>& ClassChain() const { return classChain_; }
  const std::vector<std::string>& Sections() const { return sections_; }

  // Keeps the form where it was placed on the axes given (the dialog request's position).
  void SetPlaced(bool placedX, bool placedY) {
    placedX_ = placedX;
    placedY_ = placedY;
  }

 private:
  void CentreOverMainWindow();

  std::vector<std::string> classChain_;
  std::vector<std::string> sections_;
  bool placedX_ = false, placedY_ = false;
};

// The main Logo window's widget and a test's look at each shown form: tPlatformLayer's
// mainLogoWindow and langFormShown (platform/PlatformLayer.h).

// left := max(M.left, min(M.left + M.width - w, P.x + (controlWidth - w) / 2)), likewise top.
QPoint CentredPosition(const QRect& monitor, const QRect& control, const QSize& form);
