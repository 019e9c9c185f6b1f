/*
 * Tests a segmented control with three titles in a window. A fixture builds it with segment 0
 * selected, records the selected index on every ValueChanged target call, and taps the centre of a
 * segment in window coordinates. The tests check three things: only a tap on a different segment
 * reports a change; indices set from code are read back or turned into kNoSegment without
 * reporting; and a disabled control or a touch lifted off the control keeps its selection.
 */
#include "platform/SegmentedControl.h"
#include "platform/Window.h"
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct SegmentFixture {
    SegmentFixture()
    {
        window->makeKeyAndVisible();
        segment = std::make_shared<SegmentedControl>(QStringList{"目标", "设施", "其他"}, QRectF(100, 100, 300, 30));
        segment->setSelectedSegmentIndex(0);
        // The target reads the index back from the control, so each entry in changes is the
        // selection after the change.
        segment->addTarget(ControlEvent::ValueChanged, [this](Control&) { changes.push_back(segment->selectedSegmentIndex()); });
        window->addSubview(segment);
    }
    void tapSegment(int index)
    {
        // rectForSegmentAtIndex is in the control's own coordinates, and converting to nullptr
        // gives the window point that tapAt sends.
        const QPointF p = segment->convertPoint(segment->rectForSegmentAtIndex(index).center(), nullptr);
        testsupport::tapAt(*window, p);
    }

    testsupport::VirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<SegmentedControl> segment;
    std::vector<int> changes;
};

} // namespace

TEST(SegmentedControl, TappingAnotherSegmentSelectsItAndTellsTheTargets)
{
    SegmentFixture f;
    f.tapSegment(2);
    f.tapSegment(2); // already selected: no change
    f.tapSegment(1);
    EXPECT_EQ(f.segment->selectedSegmentIndex(), 1);
    // Three taps give only two changes because the second tap on segment 2 finds it already
    // selected.
    EXPECT_EQ(f.changes, (std::vector<int>{2, 1}));
}

TEST(SegmentedControl, IndexSetFromCodeSendsNothing)
{
    SegmentFixture f;
    const struct {
        int index;
        int selected;
    } cases[] = {{1, 1}, {0, 0}, {7, SegmentedControl::kNoSegment}, {-1, SegmentedControl::kNoSegment}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        f.segment->setSelectedSegmentIndex(c.index);
        EXPECT_EQ(f.segment->selectedSegmentIndex(), c.selected);
    }
    EXPECT_TRUE(f.changes.empty());
}

TEST(SegmentedControl, DisabledOrDraggedOffItChangesNothing)
{
    SegmentFixture f;
    f.segment->setEnabled(false);
    f.tapSegment(1);
    EXPECT_EQ(f.segment->selectedSegmentIndex(), 0);

    f.segment->setEnabled(true);
    const QPointF start = f.segment->convertPoint(f.segment->rectForSegmentAtIndex(1).center(), nullptr);
    f.window->sendTouch(TouchPhase::Began, start);
    // Moving 200 points down takes the touch far outside the 30-point-high control, so lifting
    // there leaves segment 0 selected.
    f.window->sendTouch(TouchPhase::Moved, start + QPointF(0, 200));
    f.window->sendTouch(TouchPhase::Ended, start + QPointF(0, 200));
    EXPECT_EQ(f.segment->selectedSegmentIndex(), 0);
    EXPECT_TRUE(f.changes.empty());
}
