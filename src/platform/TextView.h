/*
 * Declares TextView, a multi-line editor view, and TextViewDelegate, whose hooks the view calls as
 * editing begins, changes the text and ends. Each hook has a default that allows or does nothing,
 * so a delegate overrides only what it needs.
 */
#pragma once

#include "platform/ScrollView.h"
#include "platform/TextField.h"
#include "platform/View.h"

#include <QColor>
#include <QString>

#include <memory>

class QPlainTextEdit;

namespace platform {

class TextView;
namespace detail {
class PlainTextEdit;
}

class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual bool textViewShouldBeginEditing(TextView& textView)
    {
        (void)textView;
        return true;
    }
    virtual void textViewDidBeginEditing(TextView& textView) { (void)textView; }
    virtual bool textViewShouldEndEditing(TextView& textView)
    {
        (void)textView;
        return true;
    }
    virtual void textViewDidEndEditing(TextView& textView) { (void)textView; }
    // Asked before typed or pasted text (Return gives "\n") changes the
    // view; false keeps the text as it was.
    virtual bool shouldChangeTextInRange(TextView& textView, TextRange range, const QString& replacement)
    {
        (void)textView;
        (void)range;
        (void)replacement;
        return true;
    }
    virtual void textViewDidChange(TextView& textView) { (void)textView; }
};

// A multi-line text editor: a real Qt plain-text editor shown inside the
// view's layer, with the delegate asked before every change.
class TextView : public View {
public:
    explicit TextView(const QRectF& frame = {});
    ~TextView() override;

    void setDelegate(TextViewDelegate* delegate);
    void setDelegate(const std::weak_ptr<TextViewDelegate>& delegate);
    TextViewDelegate* delegate() const;

    // The last text that code set or the delegate accepted; it can differ from the editor's
    // contents while a change is being decided.
    QString text() const;
    // From code: no delegate calls.
    void setText(const QString& text);
    Font font() const { return font_; }
    void setFont(const Font& font);
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor& color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    bool isEditable() const { return editable_; }
    // Also makes the editor read-only, and decides whether a tap or becomeFirstResponder can start
    // editing.
    void setEditable(bool editable);
    EdgeInsets textContainerInset() const { return inset_; }
    void setTextContainerInset(const EdgeInsets& inset);
    KeyboardType keyboardType() const { return keyboardType_; }
    // Read only when editing begins, so a change takes effect at the next editing session.
    void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
    ReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }

    bool canBecomeFirstResponder() const override { return editable_; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // The editor itself: text set directly through it is not quiet and goes through the delegate.
    QPlainTextEdit* editor() const;

    void layoutSubviews() override;
    void touchesEnded(const TouchList& touches) override;
    void willMoveToWindow(Window* newWindow) override;

private:
    // Lets the editor report its textChanged signal.
    friend class detail::PlainTextEdit;
    void editorTextChanged();
    void applyLook();
    // Where the editor goes in the bounds.
    QRectF editorFrame() const;

    struct Impl;
    std::unique_ptr<Impl> d_;
    // Pushed to the editor by applyLook, which each of the font, colour and alignment setters
    // calls.
    Font font_ = Font::systemFontOfSize(12);
    QColor textColor_ = Qt::black;
    // Left by default; applyLook also aligns Natural to the left.
    TextAlignment alignment_ = TextAlignment::Left;
    bool editable_ = true;
    // Shrinks editorFrame; setting it places the editor again at once.
    EdgeInsets inset_{8, 0, 8, 0};
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
};

} // namespace platform
