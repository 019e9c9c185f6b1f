#pragma once

#include "platform/TableView.h"

#include <optional>

// A table whose rows zoom and fade in the first time they come into view:
// each new row starts enlarged, shifted and transparent and settles into
// place. While the vertical scroll indicator is off (a fresh list nobody has
// dragged yet) later rows take longer, so that the first screenful arrives
// one row after another. The table is its own delegate; subclasses that
// answer other delegate questions keep calling willDisplayCell here.
class ZoomTableView : public platform::TableView, public platform::TableViewDelegate {
public:
    explicit ZoomTableView(const QRectF& frame = {}, platform::TableViewStyle style = platform::TableViewStyle::Plain);

    // Each is given its default the first time it is read while unset.
    double cellZoomXScaleFactor();
    void setCellZoomXScaleFactor(double v) { cellZoomXScaleFactor_ = v; }
    double cellZoomYScaleFactor();
    void setCellZoomYScaleFactor(double v) { cellZoomYScaleFactor_ = v; }
    double cellZoomXOffset();
    void setCellZoomXOffset(double v) { cellZoomXOffset_ = v; }
    double cellZoomYOffset();
    void setCellZoomYOffset(double v) { cellZoomYOffset_ = v; }
    double cellZoomInitialAlpha();
    void setCellZoomInitialAlpha(double v) { cellZoomInitialAlpha_ = v; }
    double cellZoomAnimationDuration();
    void setCellZoomAnimationDuration(double v) { cellZoomAnimationDuration_ = v; }

    // The furthest row and section shown so far.
    int currentMaxDisplayedCell() const { return currentMaxDisplayedCell_; }
    int currentMaxDisplayedSection() const { return currentMaxDisplayedSection_; }
    // Every row zooms in again as it next comes into view.
    void resetViewedCells();

    // platform::TableViewDelegate
    void willDisplayCell(platform::TableView& tableView, platform::TableViewCell& cell,
                         const platform::IndexPath& indexPath) override;

private:
    int currentMaxDisplayedCell_ = 0;
    int currentMaxDisplayedSection_ = 0;
    std::optional<double> cellZoomXScaleFactor_;
    std::optional<double> cellZoomYScaleFactor_;
    std::optional<double> cellZoomXOffset_;
    std::optional<double> cellZoomYOffset_;
    std::optional<double> cellZoomInitialAlpha_;
    std::optional<double> cellZoomAnimationDuration_;
};
