#pragma once

#include "model/ExtinctionItem.h"

#include "platform/Button.h"
#include "platform/Clock.h"
#include "platform/View.h"

#include <memory>

// The marker of one extinct species on the extinct-species map: a faint
// yellow dot whose halo pulses now and then, each marker out of step with
// the others. The whole 44 x 44 frame takes the tap; the map opens the
// species' card.
//
// The pulses go on for as long as the marker lives and stop with it.
class ExtinctionButton : public platform::Button {
public:
    // Builds the marker and schedules its first pulse 0 to 9 whole seconds
    // from now.
    ExtinctionButton(const QRectF& frame, ExtinctionItemPtr extinction);
    ~ExtinctionButton() override;

    ExtinctionItemPtr extinctionItem() const { return extinctionItem_; }
    // One pulse now, and the next one 3.0 to 12.9 s later.
    void play();
    // The halo swells and glows once (2.5 s).
    void showHalo();

    const std::shared_ptr<platform::View>& halo() const { return halo_; }
    const std::shared_ptr<platform::View>& dot() const { return dot_; }

private:
    void initializeUI();
    void scheduleNextPlay(double seconds);

    ExtinctionItemPtr extinctionItem_;
    std::shared_ptr<platform::View> halo_;
    std::shared_ptr<platform::View> dot_;
    // The next pulse, cancelled with the marker.
    platform::Clock::Id nextPlay_ = 0;
};
