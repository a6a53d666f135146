/*
 * Builds the message box and the one-line query box and runs them for dialog requests. The message
 * form measures its buttons, text and title first, fixes its size from them and only then places
 * its controls; the query form has one fixed layout that scales with the font. Both measure in
 * quarters of the average character width and eighths of the character height. QtDialogs hands out
 * the service that makes a form for a request, shows it modally and writes the outcome back into
 * the request.
 */
#include "platform/MessageForm.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "core/names/LangUI.h"
#include "platform/CodePage.h"
#include "platform/PlatformLayer.h"

namespace {

// a * b / c rounded to the nearest, halves away from zero for a positive c: MulDiv(50, 7, 4) is
// (350 + 2) / 4 = 88. The product is taken in 64 bits so that it cannot overflow.
int MulDiv(int a, int b, int c) {
  if (c == 0) return 0;
  const long long p = static_cast<long long>(a) * b;
  return int((p >= 0 ? p + c / 2 : p - c / 2) / c);
}

QString Plain(const std::string& text) {
  QString s = ToUnicode(text);
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return s;
}

QString ButtonCaption(tMsgButton b) {
  return Plain(GetUISectionString("buttonNames", ButtonName(b)));
}

// The caption as drawn: '&' marks the mnemonic and takes no room, "&&" is one '&'.
QString WithoutMnemonic(const QString& caption) {
  QString out;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == QLatin1Char('&')) {
      if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) out.append('&');
      // Steps on to the character after the '&', so that it is not read as a mark itself. "&OK"
      // gives "OK", "A && B" gives "A & B", and a single '&' at the end vanishes.
      ++i;
      if (i < caption.size() && caption[i] != QLatin1Char('&')) out.append(caption[i]);
      continue;
    }
    out.append(caption[i]);
  }
  return out;
}

QStyle::StandardPixmap IconPixmap(tDialogIcon icon) {
  switch (icon) {
    case diStop:
      return QStyle::SP_MessageBoxCritical;
    case diQuestion:
      return QStyle::SP_MessageBoxQuestion;
    case diExclamation:
      return QStyle::SP_MessageBoxWarning;
    default:
      return QStyle::SP_MessageBoxInformation;
  }
}

int HalfScreenWidth() {
  QScreen* screen = QGuiApplication::primaryScreen();
  // Without a screen a width of 1024 is assumed, so text wraps at 512.
  const int w = screen ? screen->geometry().width() : 1024;
  return std::max(1, w / 2);
}

}  // namespace

// The width is the mean over the 52 letters, cut to a whole pixel: 390 pixels give 7.
QSize AverageCharSize(const QFontMetrics& metrics) {
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return QSize(metrics.horizontalAdvance(letters) / 52, metrics.height());
}

QFont MessageFont() { return QApplication::font("QMessageBox"); }

TMessageForm::TMessageForm(const std::string& message, const std::string& caption, tDialogIcon icon,
                           tMsgButtons set)
    : TLangForm(nullptr, {"TMessageForm", "TLangForm"}) {
  setObjectName(QStringLiteral("MessageForm"));
  setFont(MessageFont());
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  setLayoutDirection(QApplication::layoutDirection());
  const QFontMetrics fm(font());
  const QSize c = AverageCharSize(fm);
  const int cx = c.width(), cy = c.height();
  // With characters of 7 x 16 pixels the margins are 14 and 16, the spacings 18 and 20, and a
  // button is at least 88 x 28 with 7 between two.
  const int hMargin = MulDiv(8, cx, 4), vMargin = MulDiv(8, cy, 8);
  const int hSpacing = MulDiv(10, cx, 4), vSpacing = MulDiv(10, cy, 8);
  int buttonWidth = MulDiv(50, cx, 4);
  const int buttonHeight = MulDiv(14, cy, 8), buttonSpacing = MulDiv(4, cx, 4);

  int count = 0;
  for (int b = 0; b < mbButtonCount; ++b) {
    if (!(set & Btn(tMsgButton(b)))) continue;
    ++count;
    int& width = PlatformLayer().buttonWidths[b];  // measured once per button for the run
    // 0 means not measured yet; the 8 pixels of padding keep a measured width above 0 even for an
    // empty caption.
    if (width == 0) {
      const QString cap = ButtonCaption(tMsgButton(b));
      width = fm.horizontalAdvance(WithoutMnemonic(cap)) + 8;
    }
    // The buttons share the width of the widest, so this loop must end before the group's width is
    // known.
    buttonWidth = std::max(buttonWidth, width);
  }

  const QString text = Plain(message);
  // The width is the limit for wrapping; the height of 0 cuts nothing off, the result grows with
  // the lines.
  const QRect textRect =
      fm.boundingRect(QRect(0, 0, HalfScreenWidth(), 0),
                      Qt::TextWordWrap | Qt::TextExpandTabs | Qt::AlignLeft, text);
  const QFontMetrics titleFm(QApplication::font("QMdiSubWindowTitleBar"));
  const int titleWidth = titleFm.horizontalAdvance(Plain(caption)) +
                         std::max(0, style()->pixelMetric(QStyle::PM_TitleBarButtonSize));

  int iconTextWidth = textRect.width();
  int textHeight = textRect.height();
  if (icon != diNone) {
    iconTextWidth += 32 + hSpacing;
    textHeight = std::max(textHeight, 32);
  }
  // Three buttons of 88 with 7 between them take 3 * 88 + 2 * 7 = 278.
  const int groupWidth = count ? count * buttonWidth + (count - 1) * buttonSpacing : 0;
  // Both margins are added at the end, so the title, less one margin here, gets its own width plus
  // one margin: with a margin of 14, a title of 200 asks for 186 + 28 = 214.
  const int clientWidth = std::max({iconTextWidth, groupWidth, titleWidth - hMargin}) + 2 * hMargin;
  const int clientHeight = textHeight + buttonHeight + vSpacing + 2 * vMargin;
  setFixedSize(clientWidth, clientHeight);
  setWindowTitle(Plain(caption));

  if (icon != diNone) {
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image"));
    image->setGeometry(hMargin, vMargin, 32, 32);
    image->setPixmap(style()->standardIcon(IconPixmap(icon), nullptr, this).pixmap(32, 32));
  }
  auto* label = new QLabel(this);
  label->setObjectName(QStringLiteral("Message"));
  // Logo text is shown as it is, never as markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setText(text);
  // Comes to the margin alone without an icon, and to the margin plus 32 plus the spacing with
  // one.
  int left = iconTextWidth + hMargin - textRect.width();
  if (layoutDirection() == Qt::RightToLeft) left = clientWidth - left - textRect.width();
  label->setGeometry(left, vMargin, textRect.width(), textRect.height());

  default_ = DefaultButton(set);
  cancel_ = CancelButton(set);
  int x = (clientWidth - groupWidth) / 2;
  const int top = textHeight + vMargin + vSpacing;
  for (int b = 0; b < mbButtonCount; ++b) {
    const tMsgButton id = tMsgButton(b);
    if (!(set & Btn(id))) continue;
    auto* button = new QPushButton(ButtonCaption(id), this);
    button->setObjectName(QString::fromLatin1(ButtonName(id)));
    button->setGeometry(x, top, buttonWidth, buttonHeight);
    // With autoDefault on, QDialog would make a focused button the default in place of the one
    // chosen below.
    button->setAutoDefault(false);
    x += buttonWidth + buttonSpacing;
    buttons_[b] = button;
    if (id == mbHelp) {
      // Help leaves the form open. The members are read at the click, because RunMessage sets them
      // only after the constructor.
      connect(button, &QPushButton::clicked, this, [this] {
        if (auto help = PlatformLayer().dialogHelp) help(helpContext, helpFile);
      });
    } else {
      const int result = ButtonResult(id);
      connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    }
  }
  // Nil when the set lacks that button; the form then has no default.
  if (QPushButton* d = buttons_[default_]) {
    d->setDefault(true);
    d->setFocus();
  }
}

// Closing the window ends up here as well as Escape; without the cancel button in the set neither
// ends the form.
void TMessageForm::reject() {
  // Escape answers the cancel button, when the set has it.
  if (buttons_[cancel_]) done(ButtonResult(cancel_));
}

TInputQueryForm::TInputQueryForm(const tquerydlgtype& request) : TLangForm(nullptr, {"TLangForm"}) {
  setFont(MessageFont());
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  const QSize c = AverageCharSize(QFontMetrics(font()));
  const int cx = c.width(), cy = c.height();
  setWindowTitle(Plain(request.caption));
  // The widths below add up to these 180 units: 8 + 164 + 8 for the edit line, 38 + 50 + 4 + 50 +
  // 38 for the buttons. Change them together.
  setFixedSize(MulDiv(180, cx, 4), MulDiv(63, cy, 8));
  auto* prompt = new QLabel(this);
  prompt->setTextFormat(Qt::PlainText);
  prompt->setText(Plain(request.prompt));
  prompt->move(MulDiv(8, cx, 4), MulDiv(8, cy, 8));
  prompt->adjustSize();
  edit = new QLineEdit(this);
  // Also bounds the value set next: what goes past 255 characters is dropped.
  edit->setMaxLength(255);
  edit->setText(ToUnicode(request.value));
  edit->setGeometry(prompt->x(), MulDiv(19, cy, 8), MulDiv(164, cx, 4), edit->sizeHint().height());
  edit->selectAll();
  const int bw = MulDiv(50, cx, 4), bh = MulDiv(14, cy, 8), top = MulDiv(41, cy, 8);
  ok = new QPushButton(Plain(GetUISectionString("buttonNames", "OK")), this);
  ok->setObjectName(QStringLiteral("OK"));
  ok->setGeometry(MulDiv(38, cx, 4), top, bw, bh);
  ok->setAutoDefault(false);
  ok->setDefault(true);
  cancel = new QPushButton(Plain(GetUISectionString("buttonNames", "Cancel")), this);
  cancel->setObjectName(QStringLiteral("Cancel"));
  cancel->setGeometry(MulDiv(92, cx, 4), top, bw, bh);
  cancel->setAutoDefault(false);
  connect(ok, &QPushButton::clicked, this, [this] { done(mrOk); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
  // The class chain is TLangForm alone, for which Localise sets no caption, so the request's
  // caption stays.
  Localise();
  edit->setFocus();
}

// Escape must give the cancel button's result; QDialog's own reject would end with its Rejected
// code.
void TInputQueryForm::reject() { done(mrCancel); }

namespace {

class TQtDialogs final : public tDialogServices {
 public:
  void RunMessage(tmessagedlgtype& request) override;
  void RunQuery(tquerydlgtype& request) override;
};

void TQtDialogs::RunMessage(tmessagedlgtype& request) {
  TMessageForm form(request.message, request.caption, request.icon, request.buttons);
  form.helpContext = request.helpContext;
  form.helpFile = request.helpFile;
  // A negative coordinate leaves that axis to the centring: x = 100 with y = -1 puts the form at
  // 100 across and centres it vertically. SetPlaced must come before ShowModal, which would
  // otherwise move the form away.
  if (request.x >= 0 || request.y >= 0) {
    form.move(request.x >= 0 ? request.x : form.x(), request.y >= 0 ? request.y : form.y());
    form.SetPlaced(request.x >= 0, request.y >= 0);
  }
  request.result = form.ShowModal();
}

void TQtDialogs::RunQuery(tquerydlgtype& request) {
  TInputQueryForm form(request);
  const int result = form.ShowModal();
  request.result = result == mrOk;
  // Unless OK was given, the request keeps its old value. The edit line can still be read here,
  // since the form lives until the end of the method.
  if (request.result) request.value = FromUnicode(form.edit->text());
}

}  // namespace

tDialogServices& QtDialogs() {
  // Made on first use and never destroyed, so the reference holds until the program ends.
  static TQtDialogs* dialogs = new TQtDialogs;
  return *dialogs;
}
