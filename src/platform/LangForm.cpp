/*
 * Gives a form its texts from the user-interface dictionary and runs it as a modal dialog. The
 * constructor turns the class chain into the list of sections; Localise, called once the
 * components exist, sets the caption and passes the object tree on, and each object is looked up
 * by its object name. ShowModal then places the form over the main Logo window and runs the loop.
 * The main window and the hook for shown forms come from PlatformLayer, and either may be unset.
 */
#include "platform/LangForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/names/LangUI.h"
#include "platform/CodePage.h"
#include "platform/ModalDialogDriver.h"
#include "platform/PlatformLayer.h"

namespace {

QString UIText(const std::string& text) {
  // The dictionary writes line breaks as CR LF.
  QString s = ToUnicode(text);
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return s;
}

std::string Lookup(const std::vector<std::string>& sections, const std::string& key) {
  return GetUIStringFromSections(sections, key);
}

// A tab sheet is a page of a tab widget (its parent is the tab widget's stack).
QTabWidget* TabOfPage(QWidget* page, int& index) {
  // index is written only once a tab widget is found, so a caller may use it only when the result
  // is not nil.
  QWidget* stack = page->parentWidget();
  if (!stack || !qobject_cast<QStackedWidget*>(stack)) return nullptr;
  auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
  if (!tabs) return nullptr;
  index = tabs->indexOf(page);
  return index >= 0 ? tabs : nullptr;
}

// The text stands under the component's bare name, further texts under the name with a suffix:
// "$Hint", "$Items1", "$Lines1" and so on. An object without a name has no key and is left alone.
void LocaliseOne(QObject* object, const std::vector<std::string>& sections) {
  const std::string name = object->objectName().toStdString();
  if (name.empty()) return;
  const std::string text = Lookup(sections, name);
  if (!text.empty()) {
    const QString t = UIText(text);
    if (auto* b = qobject_cast<QAbstractButton*>(object)) {
      b->setText(t);
    } else if (auto* g = qobject_cast<QGroupBox*>(object)) {
      g->setTitle(t);
    } else if (auto* l = qobject_cast<QLabel*>(object)) {
      l->setText(t);
    } else if (auto* bar = qobject_cast<QToolBar*>(object)) {
      bar->setWindowTitle(t);
    } else if (auto* menu = qobject_cast<QMenu*>(object)) {
      menu->setTitle(t);
    } else if (auto* action = qobject_cast<QAction*>(object)) {
      action->setText(t);
    } else if (auto* page = qobject_cast<QWidget*>(object)) {
      // This case must stay last: the buttons, group boxes, labels, tool bars and menus tested
      // above are QWidgets too and would end up here.
      int index = -1;
      if (QTabWidget* tabs = TabOfPage(page, index)) tabs->setTabText(index, t);
    }
  }
  if (qobject_cast<QPushButton*>(object) || qobject_cast<QToolButton*>(object)) {
    // A button shows its hint unless switched off.
    const QVariant show = object->property("showHint");
    // An invalid value means that the component has no showHint property, which counts as on.
    if (!show.isValid() || show.toBool()) {
      const std::string hint = Lookup(sections, name + "$Hint");
      if (!hint.empty()) static_cast<QWidget*>(object)->setToolTip(UIText(hint));
    }
  } else if (auto* group = qobject_cast<TRadioGroup*>(object)) {
    for (int n = 1; n <= group->ItemCount(); ++n) {
      // Entries count from 1 and items from 0, so "$Items1" is the text of Item(0).
      const std::string item = Lookup(sections, name + "$Items" + std::to_string(n));
      if (!item.empty()) group->Item(n - 1)->setText(UIText(item));
    }
  } else if (auto* memo = qobject_cast<QPlainTextEdit*>(object)) {
    memo->clear();
    QStringList lines;
    // An existing empty entry is an empty line; the first missing number ends the memo. The
    // count is bounded by the dictionary's size, since each line needs its own entry.
    for (int n = 1;; ++n) {
      const std::string line = Lookup(sections, name + "$Lines" + std::to_string(n));
      // UIStringFound speaks of the lookup just made, so no other lookup may come between the two.
      if (!UIStringFound()) break;
      lines.append(UIText(line));
    }
    if (!lines.isEmpty()) memo->setPlainText(lines.join(QLatin1Char('\n')));
  }
}

}  // namespace

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent), group_(new QButtonGroup(this)) {
  setLayout(new QVBoxLayout);
}

QRadioButton* TRadioGroup::AddItem(const QString& text) {
  auto* button = new QRadioButton(text, this);
  layout()->addWidget(button);
  // The id is the item's position, taken before the item is stored, so that ItemIndex can return
  // the checked id as it is.
  group_->addButton(button, int(items_.size()));
  items_.push_back(button);
  return button;
}

// -1 when no item is checked.
int TRadioGroup::ItemIndex() const { return group_->checkedId(); }

void LocaliseFormComponents(QWidget* form, const std::vector<std::string>& sections) {
  // Depth first in creation order, as the components were made; menus' actions included.
  // Changing a component may free some of its inner objects: hold them by guarded pointers.
  std::vector<QPointer<QObject>> all;
  for (QObject* object : form->findChildren<QObject*>()) all.emplace_back(object);
  for (const QPointer<QObject>& object : all)
    if (object) LocaliseOne(object, sections);
}

TLangForm::TLangForm(QWidget* parent, std::vector<std::string> classChain)
    : QDialog(parent), classChain_(std::move(classChain)) {
  // The code below and Localise use front(), so the chain must not be empty.
  if (classChain_.empty()) classChain_.push_back("TLangForm");
  sections_ = BuildFormSectionList(classChain_);
  // The object name is the class name without its first letter: "TFontSet" gives "FontSet". A name
  // of one letter stays whole.
  setObjectName(QString::fromStdString(
      classChain_.front().size() > 1 ? classChain_.front().substr(1) : classChain_.front()));
}

void TLangForm::Localise() {
  const std::string& own = classChain_.front();
  if (own != "TLangForm" && own.size() > 1) {
    const std::string caption = GetUISectionString(own.substr(1), "$");
    if (!caption.empty()) setWindowTitle(UIText(caption));
  }
  LocaliseFormComponents(this, sections_);
}

// Centres the form on the control, then pushes it back inside the monitor. On a 1920 x 1080
// monitor at 0,0 a 400 x 200 form over an 800 x 600 control at 100,100 gets x = 100 + 400 / 2 =
// 300 and y = 100 + 400 / 2 = 300. The outer max wins for a form larger than the monitor, which
// keeps its top left corner on the screen.
QPoint CentredPosition(const QRect& monitor, const QRect& control, const QSize& form) {
  const int x =
      std::max(monitor.left(), std::min(monitor.left() + monitor.width() - form.width(),
                                        control.left() + (control.width() - form.width()) / 2));
  const int y =
      std::max(monitor.top(), std::min(monitor.top() + monitor.height() - form.height(),
                                       control.top() + (control.height() - form.height()) / 2));
  return QPoint(x, y);
}

void TLangForm::CentreOverMainWindow() {
  if (!CentreOnMainWindow() || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
    return;
  QWidget* (*mainWindow)() = PlatformLayer().mainLogoWindow;
  QWidget* main = mainWindow ? mainWindow() : nullptr;
  if (!main) return;
  QScreen* screen = main->screen();
  if (!screen) return;
  // The size must be final before the position is worked out from it. Qt sets WA_Resized once a
  // widget has been given a size, and such a form keeps it.
  if (!testAttribute(Qt::WA_Resized)) adjustSize();
  const QRect control(main->mapToGlobal(QPoint(0, 0)), main->size());
  const QPoint p = CentredPosition(screen->geometry(), control, size());
  move(placedX_ ? x() : p.x(), placedY_ ? y() : p.y());
}

int TLangForm::ShowModal() {
  CentreOverMainWindow();
  // Application-modal: every other window takes no input until the loop ends.
  setWindowModality(Qt::ApplicationModal);
  if (PlatformLayer().langFormShown) {
    // The zero timer fires inside the modal loop started below, when the form is up. The hook is
    // read again then, as it may have been cleared meanwhile.
    QTimer::singleShot(0, this, [this] {
      if (auto& shown = PlatformLayer().langFormShown) shown(*this);
    });
  }
  return ExecDriven(*this);
}
