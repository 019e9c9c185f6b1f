#pragma once

#include "platform/Button.h"
#include "platform/Label.h"

#include <QColor>
#include <QString>

#include <memory>

// One circular button of the map's floor switch panel: the floor's mark in a
// round grey label, ringed in the floor's colour while its floor is chosen.
// (Selected here means chosen, as on any button.)
class FloorButton : public platform::Button {
public:
    static constexpr double kSide = 56;

    FloorButton(const QString& title, const QColor& selectedColor, int floorType);

    QString title() const { return title_; }
    QColor selectedColor() const { return selectedColor_; }
    int floorType() const { return floorType_; }
    std::shared_ptr<platform::Label> customLabel() const { return customLabel_; }

    void setSelected(bool selected) override;

private:
    void initializeUI();

    QString title_;
    QColor selectedColor_;
    int floorType_;
    std::shared_ptr<platform::Label> customLabel_;
};
