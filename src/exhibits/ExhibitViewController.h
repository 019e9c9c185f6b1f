#pragma once

#include "exhibits/ExhibitButton.h"

#include "model/ExhibitItem.h"

#include "platform/ScrollView.h"
#include "platform/ViewController.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

// The exhibit strip: one horizontally scrolling row of circular exhibit
// pictures with their names on a dark translucent backdrop. The study
// detail shows it in a 1024 x 208 popover above its exhibits button; a tap
// on a picture reports the exhibit through `onExhibitBt`.
class ExhibitViewController : public platform::ViewController {
public:
    ExhibitViewController(QString nibName, QList<ExhibitItemPtr> exhibits);

    const QList<ExhibitItemPtr>& datas() const { return datas_; }
    std::shared_ptr<platform::ScrollView> sv() const { return sv_; }
    // Without it taps on the pictures do nothing.
    void setOnExhibitBt(std::function<void(ExhibitItemPtr)> onExhibitBt) { onExhibitBt_ = std::move(onExhibitBt); }
    // The strip's buttons, from the left.
    std::vector<std::shared_ptr<ExhibitButton>> exhibitButtons() const;

    // platform::ViewController
    void loadView() override;
    void viewDidLoad() override;

    void onExhibitBt(platform::Control& sender);

private:
    QList<ExhibitItemPtr> datas_;
    std::shared_ptr<platform::ScrollView> sv_;
    std::function<void(ExhibitItemPtr)> onExhibitBt_;
};
