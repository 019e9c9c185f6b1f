#pragma once

#include "platform/TextField.h"
#include "platform/View.h"

#include <QFocusEvent>
#include <QFont>
#include <QGraphicsProxyWidget>
#include <QMouseEvent>
#include <QPalette>
#include <QTimer>

#include <functional>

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

// How a text field and a text view hold their editor: in a proxy inside the
// view's layer, placed where the view says, and taken through the steps of
// editing they share. What differs between them (their delegate's questions,
// the events a control sends, the base class's responder calls) comes in as
// the steps' functions. `Editor` is a TextInputEditor that can put back a
// refused text (restoreText).
template <class Editor> class EditorHost {
public:
    // `editorFrame` gives where the editor goes in the owner's bounds.
    template <class Owner>
    EditorHost(Owner& owner, std::function<QRectF()> editorFrame)
        : editor_(new Editor(&owner))
        , proxy_(new QGraphicsProxyWidget(owner.layerItem()))
        , editorFrame_(std::move(editorFrame))
    {
        proxy_->setWidget(editor_);
    }
    ~EditorHost()
    {
        editor_->owner_ = nullptr;
        delete proxy_; // and the editor with it
    }
    EditorHost(const EditorHost&) = delete;
    EditorHost& operator=(const EditorHost&) = delete;

    Editor* editor() const { return editor_; }

    void place() { proxy_->setGeometry(editorFrame_()); }

    // Text in `text` over no background of its own; the placeholder's colour
    // where there is one.
    void setLook(const QColor& text, const QFont& font, const QColor& placeholder = QColor())
    {
        QPalette pal = editor_->palette();
        pal.setColor(QPalette::Text, text);
        if (placeholder.isValid())
            pal.setColor(QPalette::PlaceholderText, placeholder);
        pal.setColor(QPalette::Base, Qt::transparent);
        pal.setColor(QPalette::Window, Qt::transparent);
        editor_->setPalette(pal);
        editor_->setFont(font);
    }

    // Makes `input` the first responder: `shouldBegin` may refuse; `become`
    // (the base class's call) runs while the keyboard is handed over from
    // the input before; then the editor takes the focus, `didBegin` runs and
    // the keyboard comes for `traits`.
    template <class ShouldBegin, class Become, class DidBegin>
    bool beginEditing(View& input, const TextInputTraits& traits, ShouldBegin shouldBegin, Become become,
                      DidBegin didBegin)
    {
        if (input.isFirstResponder())
            return true;
        if (!input.canBecomeFirstResponder() || !input.window())
            return false;
        auto self = input.sharedView();
        if (!shouldBegin())
            return false;
        {
            KeyboardHandover handover;
            if (!become())
                return false;
        }
        place();
        proxy_->setFocus();
        editor_->setFocus();
        didBegin();
        textInputDidBecomeFirstResponder(input, editor_, traits);
        return true;
    }

    // Gives up the first responder: `shouldEnd` may refuse; `resign` (the
    // base class's call), then the editor drops the focus, `didEnd` runs and
    // the keyboard hears of it.
    template <class ShouldEnd, class Resign, class DidEnd>
    bool endEditing(View& input, ShouldEnd shouldEnd, Resign resign, DidEnd didEnd)
    {
        if (!input.isFirstResponder())
            return true;
        auto self = input.sharedView();
        if (!shouldEnd())
            return false;
        resign();
        editor_->releaseFocus();
        didEnd();
        textInputDidResignFirstResponder(input);
        return true;
    }

    // The editor turned `before` into `now`: the change goes to
    // `shouldChange` (range, replacement); refused, the editor goes back to
    // `before` with the caret after the range, and false is returned.
    template <class ShouldChange>
    bool acceptChange(const QString& before, const QString& now, ShouldChange shouldChange)
    {
        const auto [range, replacement] = textDifference(before, now);
        if (shouldChange(range, replacement))
            return true;
        editor_->restoreText(before, range.location + range.length);
        return false;
    }

private:
    Editor* editor_;
    QGraphicsProxyWidget* proxy_; // owns the editor
    std::function<QRectF()> editorFrame_;
};

} // namespace platform::detail
