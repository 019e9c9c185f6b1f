#include "exhibits/InfoButton.h"

namespace {

struct InfoButtonStyle {
    QRectF frame{0, 0, 150, 150};
    // By type: story, locate, the exhibit panel, related exhibits.
    QString pictures[4] = {QStringLiteral("specimenBt.png"), QStringLiteral("exhibitLocateBt.png"),
                           QStringLiteral("exhibitInfoBt.png"), QStringLiteral("exhibitCatalogBt.png")};
};

const InfoButtonStyle& infoButtonStyle()
{
    static const InfoButtonStyle s;
    return s;
}

} // namespace

InfoButton::InfoButton(int type, ExhibitItemPtr exhibitItem)
    : platform::Button(infoButtonStyle().frame)
    , type_(type)
    , exhibitItem_(std::move(exhibitItem))
{
    // Any other type shows no picture.
    if (type_ >= StoryType && type_ <= CatalogType)
        setImage(platform::Image::named(infoButtonStyle().pictures[type_]));
}
