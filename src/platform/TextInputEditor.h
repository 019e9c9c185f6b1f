#pragma once

#include <QFocusEvent>
#include <QGraphicsProxyWidget>
#include <QMouseEvent>
#include <QTimer>

namespace platform::detail {

// The Qt editor inside a text field or text view. It takes the keyboard only
// as its owner's first responder: a click that reaches it under an overlay,
// or before the touch made the owner the first responder, gives it neither
// the caret nor the focus.
template <class QtEditor, class Owner> class TextInputEditor : public QtEditor {
public:
    explicit TextInputEditor(Owner* owner)
        : owner_(owner)
    {}
    Owner* owner_;

    // Gives up the keyboard focus, and with it the caret. The proxy in the
    // scene goes first: it passes the focus it loses on to the editor only
    // while the editor is still its focus widget. The editor cleared first
    // forgets that it is, never hears of the loss, and keeps drawing its
    // caret in a field that no longer edits.
    void releaseFocus()
    {
        if (QGraphicsProxyWidget* proxy = this->graphicsProxyWidget())
            proxy->clearFocus();
        this->clearFocus();
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        if (!editing()) {
            e->ignore();
            return;
        }
        QtEditor::mousePressEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        if (!editing()) {
            e->ignore();
            return;
        }
        QtEditor::mouseDoubleClickEvent(e);
    }
    void focusInEvent(QFocusEvent* e) override
    {
        QtEditor::focusInEvent(e);
        if (!editing()) {
            QTimer::singleShot(0, this, [this] {
                if (!editing()) {
                    releaseFocus();
                }
            });
        }
    }

private:
    bool editing() const { return owner_ && owner_->isFirstResponder(); }
};

} // namespace platform::detail
