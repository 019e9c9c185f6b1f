/*
 * Animates each table row the first time it comes into view. willDisplayCell keeps the furthest
 * section and row already animated, and animates only rows past that mark. It sets a row's start
 * state at once, then animates it back to full opacity and no transform. The getters fill any
 * unset setting from a shared default style on first read. resetViewedCells rewinds the mark.
 */
#include "routes/ZoomTableView.h"

#include "platform/TableViewCell.h"

namespace {

struct ZoomTableViewStyle {
    double xScale = 2.25;
    double yScale = 2.25;
    double xOffset = 0;
    double yOffset = 20;
    double initialAlpha = 0;
    double duration = 1.0; // seconds
    // Worked example with the indicator off and the default 1.0 s: row 4 takes 1.0 × (4 × 0.25 +
    // 1) = 2.0 s.
    double stagger = 0.25; // of the duration, per row, while the indicator is off
};

const ZoomTableViewStyle& zoomTableViewStyle()
{
    static const ZoomTableViewStyle s;
    return s;
}

// The fallback is stored in the optional, so each later read returns it until a setter replaces
// it.
double valueOr(std::optional<double>& value, double fallback)
{
    if (!value)
        value = fallback;
    return *value;
}

} // namespace

ZoomTableView::ZoomTableView(const QRectF& frame, platform::TableViewStyle tableStyle)
    : platform::TableView(frame, tableStyle)
{
    setDelegate(static_cast<platform::TableViewDelegate*>(this));
}

double ZoomTableView::cellZoomXScaleFactor() { return valueOr(cellZoomXScaleFactor_, zoomTableViewStyle().xScale); }
double ZoomTableView::cellZoomYScaleFactor() { return valueOr(cellZoomYScaleFactor_, zoomTableViewStyle().yScale); }
double ZoomTableView::cellZoomXOffset() { return valueOr(cellZoomXOffset_, zoomTableViewStyle().xOffset); }
double ZoomTableView::cellZoomYOffset() { return valueOr(cellZoomYOffset_, zoomTableViewStyle().yOffset); }
double ZoomTableView::cellZoomInitialAlpha()
{
    return valueOr(cellZoomInitialAlpha_, zoomTableViewStyle().initialAlpha);
}
double ZoomTableView::cellZoomAnimationDuration()
{
    return valueOr(cellZoomAnimationDuration_, zoomTableViewStyle().duration);
}

void ZoomTableView::resetViewedCells()
{
    currentMaxDisplayedCell_ = 0;
    currentMaxDisplayedSection_ = 0;
}

void ZoomTableView::willDisplayCell(platform::TableView& tableView, platform::TableViewCell& cell,
                                    const platform::IndexPath& indexPath)
{
    (void)tableView;
    // Row 0 counts as "nothing shown yet", so the first row animates even
    // when it comes back into view before any other row was shown.
    if (indexPath.section == 0 && currentMaxDisplayedCell_ == 0)
        currentMaxDisplayedCell_ = -1;
    // A later section starts its rows from nothing shown, so its row 0 animates too.
    if (indexPath.section > currentMaxDisplayedSection_)
        currentMaxDisplayedCell_ = -1;
    // Rows of an earlier section, or at or below the mark, have already animated and keep their
    // resting state.
    if (indexPath.section < currentMaxDisplayedSection_ || indexPath.row <= currentMaxDisplayedCell_)
        return;

    double duration = cellZoomAnimationDuration();
    if (!showsVerticalScrollIndicator())
        duration *= indexPath.row * zoomTableViewStyle().stagger + 1;
    auto content = cell.contentView();
    // The start state is applied without animation; otherwise it would itself animate from the
    // resting state.
    platform::View::performWithoutAnimation([&] {
        content->setAlpha(cellZoomInitialAlpha());
        content->setTransform(QTransform()
                                  .scale(cellZoomXScaleFactor(), cellZoomYScaleFactor())
                                  .translate(cellZoomXOffset(), cellZoomYOffset()));
    });
    platform::AnimationOptions options;
    options.allowUserInteraction = true;
    platform::View::animate(duration, 0, options, [content] {
        content->setAlpha(1.0);
        content->setTransform(QTransform());
    });
    currentMaxDisplayedCell_ = indexPath.row;
    currentMaxDisplayedSection_ = indexPath.section;
}
