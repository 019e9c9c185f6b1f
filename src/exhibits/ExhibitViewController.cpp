/*
 * Lays out the exhibit strip. A StripView root keeps one horizontal scroll view filling it,
 * whatever size it is given. viewDidLoad places one ExhibitButton per exhibit from left to right
 * and sizes the scrolled content to fit them. A tap on a button's icon is traced back to its
 * ExhibitButton, and that button's exhibit goes to the callback.
 */
#include "exhibits/ExhibitViewController.h"

namespace {

struct ExhibitViewControllerStyle {
    QColor backdrop = QColor::fromRgbF(0, 0, 0, 0.6);
    double margin = 8;   // around the row
    double spacing = 20; // between two pictures
};

const ExhibitViewControllerStyle& exhibitViewControllerStyle()
{
    static const ExhibitViewControllerStyle s;
    return s;
}

// The strip's root: its scroll view always fills it, whatever size the
// popover gives it.
class StripView : public platform::View {
public:
    using platform::View::View;
    std::weak_ptr<platform::View> filler;
    void layoutSubviews() override
    {
        if (auto sv = filler.lock())
            sv->setFrame(bounds());
    }
};

} // namespace

ExhibitViewController::ExhibitViewController(QString nibName, QList<ExhibitItemPtr> exhibits)
    : platform::ViewController(std::move(nibName))
    , datas_(std::move(exhibits))
{}

// The root must be a StripView, because viewDidLoad casts it to one to set its filler.
void ExhibitViewController::loadView() { setView(std::make_shared<StripView>(QRectF(0, 0, 1024, 208))); }

void ExhibitViewController::viewDidLoad()
{
    const ExhibitViewControllerStyle& s = exhibitViewControllerStyle();
    auto root = view();
    root->setBackgroundColor(s.backdrop);
    sv_ = std::make_shared<platform::ScrollView>(root->bounds());
    sv_->setAlwaysBounceHorizontal(true);
    root->addSubview(sv_);
    static_cast<StripView&>(*root).filler = sv_;

    // Example with two buttons 100 points wide: x goes 8, 128, 248. The content is then 248 - 20 +
    // 8 = 236 points wide: a margin on each side and one gap between the buttons.
    double x = s.margin;
    for (const auto& exhibit : datas_) {
        auto button = std::make_shared<ExhibitButton>(exhibit);
        button->iconBt()->addTarget(weak_from_this(), platform::ControlEvent::TouchUpInside,
                                    [this](platform::Control& sender) { onExhibitBt(sender); });
        button->showImage();
        button->setFrame(QRectF(QPointF(x, s.margin), button->bounds().size()));
        sv_->addSubview(button);
        x += button->bounds().width() + s.spacing;
    }
    // The names hang below this content and still show in the strip.
    const double height = s.margin + 2 * ExhibitButton::kRadius;
    // An empty list gets a zero content size rather than a width made of margins alone.
    sv_->setContentSize(datas_.isEmpty() ? QSizeF(0, 0) : QSizeF(x - s.spacing + s.margin, height));
}

std::vector<std::shared_ptr<ExhibitButton>> ExhibitViewController::exhibitButtons() const
{
    std::vector<std::shared_ptr<ExhibitButton>> buttons;
    if (sv_) {
        // Subviews come back in the order they were added, which is left to right.
        for (const auto& sub : sv_->subviews()) {
            if (auto button = std::dynamic_pointer_cast<ExhibitButton>(sub))
                buttons.push_back(button);
        }
    }
    return buttons;
}

void ExhibitViewController::onExhibitBt(platform::Control& sender)
{
    // The tapped control is the button's icon, whose superview is the ExhibitButton. A sender with
    // any other superview is ignored.
    auto* button = dynamic_cast<ExhibitButton*>(sender.superview());
    if (onExhibitBt_ && button)
        onExhibitBt_(button->exhibitItem());
}
