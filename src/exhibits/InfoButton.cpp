#include "exhibits/InfoButton.h"

namespace {

struct Style {
    QRectF frame{0, 0, 150, 150};
    // By type: story, locate, the exhibit panel, related exhibits.
    QString pictures[4] = {QStringLiteral("specimenBt.png"), QStringLiteral("exhibitLocateBt.png"),
                           QStringLiteral("exhibitInfoBt.png"), QStringLiteral("exhibitCatalogBt.png")};
};

const Style& style()
{
    static const Style s;
    return s;
}

} // namespace

InfoButton::InfoButton(int type, ExhibitItemPtr exhibitItem)
    : platform::Button(style().frame)
    , type_(type)
    , exhibitItem_(std::move(exhibitItem))
{
    // Any other type shows no picture.
    if (type_ >= StoryType && type_ <= CatalogType)
        setImage(platform::Image::named(style().pictures[type_]));
}
