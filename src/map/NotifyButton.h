#pragma once

#include "model/MessageItem.h"

#include "platform/Button.h"
#include "platform/Label.h"

#include <QList>

#include <memory>

// The right bar's notification button: a red badge at its top right corner
// counts the messages of the exhibition area the visitor entered last; no
// messages, no badge.
class NotifyButton : public platform::Button {
public:
    explicit NotifyButton(const QRectF& frame = {});

    const QList<MessageItemPtr>& messages() const { return messages_; }
    // Every change shows the new count in the badge.
    void setMessages(const QList<MessageItemPtr>& messages);

    const std::shared_ptr<platform::Label>& quantityLabel() const { return quantityLabel_; }

    void layoutSubviews() override;

private:
    void initializeUI();

    QList<MessageItemPtr> messages_;
    std::shared_ptr<platform::Label> quantityLabel_;
};
