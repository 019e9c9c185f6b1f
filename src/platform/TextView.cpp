#include "platform/TextView.h"

#include "platform/TextInputEditor.h"
#include "platform/Window.h"

#include <QGraphicsProxyWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

namespace platform {

namespace detail {

class PlainTextEdit : public TextInputEditor<QPlainTextEdit, TextView> {
public:
    explicit PlainTextEdit(TextView* owner)
        : TextInputEditor(owner)
    {
        setFrameShape(QFrame::NoFrame);
        setAttribute(Qt::WA_TranslucentBackground);
        viewport()->setAutoFillBackground(false);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QObject::connect(this, &QPlainTextEdit::textChanged, this, [this] {
            if (owner_ && !quiet_) {
                owner_->editorTextChanged();
            }
        });
    }
    void setTextQuietly(const QString& text)
    {
        quiet_ = true;
        setPlainText(text);
        quiet_ = false;
    }
    bool quiet_ = false;
};

} // namespace detail

struct TextView::Impl {
    QGraphicsProxyWidget* proxy = nullptr;
    detail::PlainTextEdit* edit = nullptr;
    QString text;
    DelegateRef<TextViewDelegate> delegate;
};

TextView::TextView(const QRectF& frame)
    : View(frame)
    , d_(std::make_unique<Impl>())
{
    setBackgroundColor(Qt::white);
    d_->edit = new detail::PlainTextEdit(this);
    d_->proxy = new QGraphicsProxyWidget(layerItem());
    d_->proxy->setWidget(d_->edit);
    applyLook();
    syncGeometry();
}

TextView::~TextView()
{
    d_->edit->owner_ = nullptr;
    delete d_->proxy;
}

void TextView::setDelegate(TextViewDelegate* delegate) { d_->delegate.set(delegate); }
void TextView::setDelegate(const std::weak_ptr<TextViewDelegate>& delegate) { d_->delegate.set(delegate); }
TextViewDelegate* TextView::delegate() const { return d_->delegate.get(); }

QPlainTextEdit* TextView::editor() const { return d_->edit; }

QString TextView::text() const { return d_->text; }

void TextView::setText(const QString& text)
{
    d_->text = text;
    if (d_->edit->toPlainText() != text) {
        d_->edit->setTextQuietly(text);
    }
}

void TextView::setFont(const Font& font)
{
    font_ = font;
    applyLook();
}

void TextView::setTextColor(const QColor& color)
{
    textColor_ = color;
    applyLook();
}

void TextView::setTextAlignment(TextAlignment alignment)
{
    alignment_ = alignment;
    applyLook();
}

void TextView::setEditable(bool editable)
{
    editable_ = editable;
    d_->edit->setReadOnly(!editable);
    if (!editable && isFirstResponder()) {
        resignFirstResponder();
    }
}

void TextView::setTextContainerInset(const EdgeInsets& inset)
{
    inset_ = inset;
    syncGeometry();
}

void TextView::applyLook()
{
    QPalette pal = d_->edit->palette();
    pal.setColor(QPalette::Text, textColor_);
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Window, Qt::transparent);
    d_->edit->setPalette(pal);
    d_->edit->setFont(font_.qfont());
    QTextOption option = d_->edit->document()->defaultTextOption();
    switch (alignment_) {
    case TextAlignment::Center:
        option.setAlignment(Qt::AlignHCenter);
        break;
    case TextAlignment::Right:
        option.setAlignment(Qt::AlignRight);
        break;
    case TextAlignment::Justified:
        option.setAlignment(Qt::AlignJustify);
        break;
    default:
        option.setAlignment(Qt::AlignLeft);
        break;
    }
    d_->edit->document()->setDefaultTextOption(option);
}

void TextView::syncGeometry()
{
    const QRectF b = bounds();
    d_->proxy->setGeometry(QRectF(b.left() + inset_.left, b.top() + inset_.top,
                                  std::max(0.0, b.width() - inset_.left - inset_.right),
                                  std::max(0.0, b.height() - inset_.top - inset_.bottom)));
}

void TextView::layoutSubviews()
{
    View::layoutSubviews();
    syncGeometry();
}

void TextView::touchesEnded(const TouchList& touches)
{
    (void)touches;
    if (editable_ && !isFirstResponder()) {
        becomeFirstResponder();
    }
}

void TextView::willMoveToWindow(Window* newWindow)
{
    if (!newWindow && isFirstResponder()) {
        resignFirstResponder();
    }
    View::willMoveToWindow(newWindow);
}

bool TextView::becomeFirstResponder()
{
    if (isFirstResponder()) {
        return true;
    }
    if (!canBecomeFirstResponder() || !window()) {
        return false;
    }
    auto self = sharedView();
    auto hold = d_->delegate.lock();
    if (auto* dl = delegate(); dl && !dl->textViewShouldBeginEditing(*this)) {
        return false;
    }
    {
        detail::KeyboardHandover handover;
        if (!View::becomeFirstResponder()) {
            return false;
        }
    }
    syncGeometry();
    d_->proxy->setFocus();
    d_->edit->setFocus();
    if (auto* dl = delegate()) {
        dl->textViewDidBeginEditing(*this);
    }
    detail::textInputDidBecomeFirstResponder(*this, d_->edit, {keyboardType_, returnKeyType_, false});
    return true;
}

bool TextView::resignFirstResponder()
{
    if (!isFirstResponder()) {
        return true;
    }
    auto self = sharedView();
    auto hold = d_->delegate.lock();
    if (auto* dl = delegate(); dl && !dl->textViewShouldEndEditing(*this)) {
        return false;
    }
    View::resignFirstResponder();
    d_->edit->releaseFocus();
    if (auto* dl = delegate()) {
        dl->textViewDidEndEditing(*this);
    }
    detail::textInputDidResignFirstResponder(*this);
    return true;
}

void TextView::editorTextChanged()
{
    const QString now = d_->edit->toPlainText();
    const QString old = d_->text;
    if (now == old) {
        return;
    }
    auto self = sharedView();
    auto hold = d_->delegate.lock();
    const auto [range, replacement] = detail::textDifference(old, now);
    if (auto* dl = delegate(); dl && !dl->shouldChangeTextInRange(*this, range, replacement)) {
        d_->edit->setTextQuietly(old);
        QTextCursor cursor = d_->edit->textCursor();
        cursor.setPosition(std::min(int(old.size()), range.location + range.length));
        d_->edit->setTextCursor(cursor);
        return;
    }
    d_->text = now;
    if (auto* dl = delegate()) {
        dl->textViewDidChange(*this);
    }
}

} // namespace platform
