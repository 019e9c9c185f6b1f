/*
 * Fills a centred, brand-coloured PickList with one ComplainMenuItem per entry of kRows, in table
 * order, carrying that entry's title and complaint type.
 */
#include "community/ComplainCatalogList.h"

#include "app/GuideLook.h"

namespace {

struct Row {
    const char* title;
    int type;
};

// Type 0 asks for every complaint post.
constexpr Row kRows[] = {{"全部", 0}, {"展品评论", 5}, {"随手拍", 4}, {"吐槽", 6}};

} // namespace

ComplainCatalogList::ComplainCatalogList(platform::TableViewStyle style)
    : PickList(style, guidelook::kBrand, platform::TextAlignment::Center)
{
    QList<ComplainMenuItemPtr> rows;
    for (const Row& row : kRows)
        rows.append(std::make_shared<ComplainMenuItem>(QString::fromUtf8(row.title), row.type));
    setDatas(rows);
}
