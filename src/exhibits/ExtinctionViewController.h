#pragma once

#include "model/ExtinctionItem.h"
#include "service/DataRequest.h"

#include "platform/Button.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/ViewController.h"

#include <functional>
#include <memory>

// The card of one extinct species: when it died out, its picture, its
// Chinese and English names and a link to its encyclopaedia article. The
// extinct-species map shows it in a popover the size of the card's view;
// the link button hands the species back through `onURL` (the host then
// opens the encyclopaedia-only exhibit panel).
class ExtinctionViewController : public platform::ViewController {
public:
    explicit ExtinctionViewController(ExtinctionItemPtr extinction);
    ~ExtinctionViewController() override;

    ExtinctionItemPtr extinctionItem() const { return extinctionItem_; }
    // Called with the species by the link button; without it the button
    // does nothing.
    void setOnURL(std::function<void(ExtinctionItemPtr)> onURL) { onURL_ = std::move(onURL); }

    std::shared_ptr<platform::ImageView> loadingImageView() const { return loadingImageView_; }
    std::shared_ptr<platform::ImageView> iconImageView() const { return iconImageView_; }
    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<platform::Label> nameLabel() const { return nameLabel_; }
    std::shared_ptr<platform::Label> enNameLabel() const { return enNameLabel_; }
    std::shared_ptr<platform::Button> urlBt() const { return urlBt_; }
    // The running picture load, else null.
    DataRequestPtr requestIcon() const { return requestIcon_; }

    // platform::ViewController
    void loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    void onUrlBt();

private:
    void showIcon(const platform::Image& picture, bool cached);

    ExtinctionItemPtr extinctionItem_;
    std::function<void(ExtinctionItemPtr)> onURL_;
    DataRequestPtr requestIcon_;
    std::shared_ptr<platform::ImageView> loadingImageView_;
    std::shared_ptr<platform::ImageView> iconImageView_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::Label> nameLabel_;
    std::shared_ptr<platform::Label> enNameLabel_;
    std::shared_ptr<platform::Button> urlBt_;
};
