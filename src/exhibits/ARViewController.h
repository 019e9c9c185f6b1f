#pragma once

#include "model/SpecimenItem.h"

#include "platform/AlertView.h"
#include "platform/Button.h"
#include "platform/Image.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/ScrollView.h"
#include "platform/ViewController.h"

#include <QUrl>

#include <array>
#include <memory>

// The hand-over to the museum's separate AR application: the specimen's AR
// marker, four round labels saying what to do, and a start button that opens
// the AR application at the specimen's own address. When it is not
// installed (or the specimen has no address), an alert offers its download
// page in the system browser.
//
// The look-and-study page loads the marker, creates the panel, attaches it as
// a child screen and puts its view (the 1024 x 658 content area) below its
// study button.
class ARViewController : public platform::ViewController, public platform::AlertViewDelegate {
public:
    ARViewController(QString nibName, platform::Image arImage, SpecimenItemPtr item);

    const platform::Image& arImage() const { return arImage_; }
    const SpecimenItemPtr& item() const { return item_; }

    // The address of the specimen in the AR application; empty for a name
    // it does not know (names are compared whole and exactly).
    static QUrl addressForSpecimenName(const QString& name);

    void onStartAR();

    const std::shared_ptr<platform::ImageView>& arImageView() const { return arImageView_; }
    const std::shared_ptr<platform::ScrollView>& sv() const { return sv_; }
    const std::array<std::shared_ptr<platform::Label>, 4>& labels() const { return labels_; }
    const std::shared_ptr<platform::Button>& startBtn() const { return startBtn_; }

    // platform::ViewController
    void loadView() override;
    void viewDidLoad() override;
    // platform::AlertViewDelegate: "下载" opens the download page.
    void clickedButtonAtIndex(platform::AlertView& alertView, int buttonIndex) override;

private:
    platform::Image arImage_;
    SpecimenItemPtr item_;
    std::shared_ptr<platform::ImageView> arImageView_;
    std::shared_ptr<platform::ScrollView> sv_;
    std::array<std::shared_ptr<platform::Label>, 4> labels_;
    std::shared_ptr<platform::Button> startBtn_;
    std::shared_ptr<platform::AlertView> alert_;
};
