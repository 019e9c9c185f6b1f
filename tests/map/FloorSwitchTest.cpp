/*
 * Checks two map controls by building them directly and reading back their state. A floor button
 * keeps the two fonts of its title when its selection changes, while its border and text colour
 * switch between the given colour and a fixed pair. A zoom scale clamps the progress it is given
 * to 0…1, disables the zoom button at whichever end it reaches, and runs its callbacks when its
 * buttons fire.
 */
#include "TestSupport.h"

#include "app/Help.h"
#include "map/FloorButton.h"
#include "map/ScaleProgress.h"

#include <gtest/gtest.h>

TEST(FloorButtonTest, TheChosenFloorIsRingedAndWrittenInItsColour)
{
    const QColor blue(133, 168, 194);
    FloorButton button(QStringLiteral("B2M"), blue, 4);
    EXPECT_EQ(button.frame().size(), QSizeF(56, 56));
    // The reference title splits "B2M" after its first character: "B" is in the first face and
    // "2M" in the second.
    platform::AttributedString mark(QStringLiteral("B"), Help::floorTitleAttribute1());
    mark.append(QStringLiteral("2M"), Help::floorTitleAttribute2());
    // The two faces stay; the colour is the state's.
    EXPECT_EQ(button.customLabel()->attributedText().attributesAt(0).font, mark.attributesAt(0).font);
    EXPECT_EQ(button.customLabel()->attributedText().attributesAt(1).font, mark.attributesAt(1).font);
    struct Row {
        bool selected;
        QColor border, text;
    };
    // When selected, the border and the title both take the button's colour. When not, the border
    // is a near-black at 0.14 alpha and the title is white. Characters 0 and 2 are read so that
    // both faces are checked.
    for (const Row& row : {Row{true, blue, blue}, Row{false, QColor::fromRgbF(3 / 255.0, 7 / 255.0, 4 / 255.0, 0.14),
                                                      QColor(Qt::white)}}) {
        SCOPED_TRACE(row.selected);
        button.setSelected(row.selected);
        EXPECT_EQ(button.isSelected(), row.selected);
        EXPECT_EQ(button.borderColor(), row.border);
        EXPECT_EQ(button.customLabel()->attributedText().attributesAt(0).foregroundColor, row.text);
        EXPECT_EQ(button.customLabel()->attributedText().attributesAt(2).foregroundColor, row.text);
    }
}

TEST(ScaleProgressTest, ProgressIsClampedAndTheButtonAtAnEndIsDisabled)
{
    // Before any call the bar starts at progress 0.
    ScaleProgress bar(QRectF(0, 128, 50, 206));
    EXPECT_EQ(bar.progress(), 0.0);
    struct Row {
        double given, stored;
        bool inEnabled, outEnabled;
    };
    // The rows run in order on one bar. Values above 1 are stored as 1 and values below 0 as 0. At
    // 1 zoom-in is off, at 0 zoom-out is off, and in between both are on. The last row leaves
    // progress at 1/3, so the mask offset checked after the loop is (1 − 1/3) × (106 − 4) = 68.
    const Row rows[] = {{1.7, 1.0, false, true}, {1.0, 1.0, false, true}, {-0.2, 0.0, true, false},
                        {0.0, 0.0, true, false}, {1.0 / 3, 1.0 / 3, true, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.given);
        bar.setProgress(row.given);
        EXPECT_DOUBLE_EQ(bar.progress(), row.stored);
        EXPECT_EQ(bar.zoomInBt()->isEnabled(), row.inEnabled);
        EXPECT_EQ(bar.zoomOutBt()->isEnabled(), row.outEnabled);
    }
    // The mask over the filling goes down as the zoom goes out.
    EXPECT_DOUBLE_EQ(bar.maskOffset(), 2.0 / 3 * (106 - 4));
}

TEST(ScaleProgressTest, ItsButtonsCallBack)
{
    ScaleProgress bar(QRectF(0, 0, 50, 206));
    int in = 0, out = 0;
    bar.setOnZoomIn([&] { ++in; });
    bar.setOnZoomOut([&] { ++out; });
    // Firing the control event directly runs each button's own callback once per event: one
    // zoom-in and two zoom-outs.
    bar.zoomInBt()->sendActionsForControlEvents(platform::ControlEvent::TouchUpInside);
    bar.zoomOutBt()->sendActionsForControlEvents(platform::ControlEvent::TouchUpInside);
    bar.zoomOutBt()->sendActionsForControlEvents(platform::ControlEvent::TouchUpInside);
    EXPECT_EQ(in, 1);
    EXPECT_EQ(out, 2);
}
