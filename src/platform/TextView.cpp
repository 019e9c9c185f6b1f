/*
 * Implements TextView by hosting a QPlainTextEdit, wrapped as detail::PlainTextEdit, through a
 * detail::EditorHost that places it in editorFrame() and runs the steps of beginning and ending
 * editing. Typing reaches editorTextChanged through the editor's textChanged signal. The delegate
 * is asked through the host's acceptChange, and only an accepted change is copied into Impl::text,
 * which text() returns. Text set from code goes in quietly and never takes that path.
 */
#include "platform/TextView.h"

#include "platform/TextInputEditor.h"
#include "platform/Window.h"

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
        // No frame, background or scroll bars, so the view's own background shows through and the
        // editor fills editorFrame exactly.
        setFrameShape(QFrame::NoFrame);
        setAttribute(Qt::WA_TranslucentBackground);
        viewport()->setAutoFillBackground(false);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Only edits made while quiet_ is false reach the owner; setTextQuietly raises it around
        // its own change.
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
    // Puts a text back without telling the owner and clamps the cursor to its end: restoring "abc"
    // with cursor 5 leaves it at 3.
    void restoreText(const QString& text, int cursor)
    {
        setTextQuietly(text);
        QTextCursor moved = textCursor();
        moved.setPosition(std::min(int(text.size()), cursor));
        setTextCursor(moved);
    }
    bool quiet_ = false;
};

} // namespace detail

struct TextView::Impl {
    explicit Impl(TextView& owner)
        : host(owner, [&owner] { return owner.editorFrame(); })
        , edit(host.editor())
    {}
    // host is declared before edit, so it is built first and edit can take its editor.
    detail::EditorHost<detail::PlainTextEdit> host;
    detail::PlainTextEdit* edit;
    // What text() returns; the editor's contents are copied here only once a change is accepted.
    QString text;
    DelegateRef<TextViewDelegate> delegate;
};

TextView::TextView(const QRectF& frame)
    : View(frame)
    , d_(std::make_unique<Impl>(*this))
{
    setBackgroundColor(Qt::white);
    applyLook();
    d_->host.place();
}

TextView::~TextView() = default;

void TextView::setDelegate(TextViewDelegate* delegate) { d_->delegate.set(delegate); }
void TextView::setDelegate(const std::weak_ptr<TextViewDelegate>& delegate) { d_->delegate.set(delegate); }
TextViewDelegate* TextView::delegate() const { return d_->delegate.get(); }

QPlainTextEdit* TextView::editor() const { return d_->edit; }

QString TextView::text() const { return d_->text; }

void TextView::setText(const QString& text)
{
    d_->text = text;
    // Skipped when the editor already shows the text, and done quietly otherwise, so no delegate
    // call follows.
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
    // canBecomeFirstResponder follows editable_, so a view made read-only while editing stops
    // editing too.
    if (!editable && isFirstResponder()) {
        resignFirstResponder();
    }
}

void TextView::setTextContainerInset(const EdgeInsets& inset)
{
    inset_ = inset;
    d_->host.place();
}

void TextView::applyLook()
{
    d_->host.setLook(textColor_, font_.qfont());
    // Starts from the document's current option so only the alignment changes; Natural falls to
    // the default case with Left.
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

QRectF TextView::editorFrame() const
{
    const QRectF b = bounds();
    // Insets larger than the bounds give a zero extent, not a negative one: a height of 10 with
    // top and bottom insets of 8 each gives 0.
    return QRectF(b.left() + inset_.left, b.top() + inset_.top, std::max(0.0, b.width() - inset_.left - inset_.right),
                  std::max(0.0, b.height() - inset_.top - inset_.bottom));
}

void TextView::layoutSubviews()
{
    View::layoutSubviews();
    d_->host.place();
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
    // Leaving the window ends editing first, while the view is still in it.
    if (!newWindow && isFirstResponder()) {
        resignFirstResponder();
    }
    View::willMoveToWindow(newWindow);
}

bool TextView::becomeFirstResponder()
{
    // Locked for the length of the call, across the question, the responder change and the notice;
    // with no delegate, editing may begin.
    auto hold = d_->delegate.lock();
    return d_->host.beginEditing(
        *this, {keyboardType_, returnKeyType_, false},
        [this] {
            auto* dl = delegate();
            return !dl || dl->textViewShouldBeginEditing(*this);
        },
        [this] { return View::becomeFirstResponder(); },
        [this] {
            if (auto* dl = delegate()) {
                dl->textViewDidBeginEditing(*this);
            }
        });
}

bool TextView::resignFirstResponder()
{
    auto hold = d_->delegate.lock();
    return d_->host.endEditing(
        *this,
        [this] {
            auto* dl = delegate();
            return !dl || dl->textViewShouldEndEditing(*this);
        },
        [this] { View::resignFirstResponder(); },
        [this] {
            if (auto* dl = delegate()) {
                dl->textViewDidEndEditing(*this);
            }
        });
}

void TextView::editorTextChanged()
{
    const QString now = d_->edit->toPlainText();
    const QString old = d_->text;
    // A signal that leaves the text as stored asks nothing of the delegate.
    if (now == old) {
        return;
    }
    // Keeps this view alive while delegate code runs, since that code may drop the other
    // references to it.
    auto self = sharedView();
    auto hold = d_->delegate.lock();
    const bool accepted = d_->host.acceptChange(old, now, [this](TextRange range, const QString& replacement) {
        auto* dl = delegate();
        return !dl || dl->shouldChangeTextInRange(*this, range, replacement);
    });
    // A refused change leaves the stored text as it was and sends no textViewDidChange.
    if (!accepted) {
        return;
    }
    d_->text = now;
    if (auto* dl = delegate()) {
        dl->textViewDidChange(*this);
    }
}

} // namespace platform
