/*
 * Tests three pick lists shown in popovers: the subject list, the expert list of one subject and
 * the complaint catalog list. The fixture places each list as a child controller in a 140-point
 * column of a new home controller, reads row texts through the table's cells, and records subject
 * selections in order. The subject tests cover the optional leading "all" entry, reuse of the
 * stored reply while it is current, and failed loads leaving the table empty. The other tests
 * check the expert request path and tap handoff, and the catalog's fixed entries, types and style.
 */
#include "HomeTestSupport.h"

#include "community/ComplainCatalogList.h"
#include "community/ExpertList.h"
#include "community/SubjectList.h"

#include "platform/Label.h"
#include "platform/TableView.h"

#include <gtest/gtest.h>

namespace {

// The subject query path, used both to count requests and to inject server faults.
const QString kSubjectsPath = QStringLiteral("museum/app/community/specialist/subjects");

class PickListsTest : public HomeTest {
protected:
    // A list in a 140-point column, as its popover shows it.
    template <class List> void show(const std::shared_ptr<List>& list)
    {
        // A new home controller on each call, so a second list shown in the same test replaces the
        // first under the window's root.
        home = std::make_shared<platform::ViewController>();
        window->setRootViewController(home);
        window->makeKeyAndVisible();
        // Containment order: the list is added as a child, its view is added, and only then is it
        // told it moved to its parent.
        home->addChildViewController(list);
        list->view()->setFrame(QRectF(600, 200, 140, 247.5));
        home->view()->addSubview(list->view());
        list->didMoveToParentViewController(home.get());
    }

    static QStringList rowTexts(platform::TableViewController& list)
    {
        QStringList texts;
        auto table = list.tableView();
        // Reads section 0 only, asking the table for each row's cell up to the row count it
        // reports.
        for (int row = 0; row < table->numberOfRowsInSection(0); ++row)
            texts << table->cellForRowAtIndexPath({0, row})->textLabel()->text();
        return texts;
    }

    std::shared_ptr<SubjectList> openSubjects(bool hasAll)
    {
        auto list = std::make_shared<SubjectList>();
        list->setHasAll(hasAll);
        // Each selection is appended, so `chosen` keeps the order of the taps.
        list->setOnSelect([this](ExpertSubjectItemPtr subject) { chosen.push_back(subject); });
        show(list);
        // The result of waitUntil is not checked here, so a list that never loads comes back empty
        // and the caller's expectations fail instead.
        waitUntil([&] { return !list->datas().isEmpty(); });
        return list;
    }

    std::vector<ExpertSubjectItemPtr> chosen;
};

} // namespace

TEST_F(PickListsTest, SubjectsBeginWithAllOnlyWhenAsked)
{
    auto list = openSubjects(true);
    EXPECT_EQ(rowTexts(*list), (QStringList{"所有", "古生物", "动物学", "植物学", "地质矿物"}));
    // The "all" entry is the first datum and has an empty key, unlike the real subjects.
    EXPECT_TRUE(list->datas().first()->key().isEmpty());
    EXPECT_EQ(list->tableView()->rectForRowAtIndexPath({0, 1}).height(), 45);
    auto cell = list->tableView()->cellForRowAtIndexPath({0, 1});
    EXPECT_EQ(cell->textLabel()->textColor(), QColor(Qt::white));
    EXPECT_EQ(cell->backgroundColor(), QColor(83, 196, 239));
    EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("SubjectList.png")));

    // A tap hands the entry over; the list stays.
    testsupport::tap(*list->tableView()->cellForRowAtIndexPath({0, 0}));
    clock.advance(1);
    testsupport::tap(*list->tableView()->cellForRowAtIndexPath({0, 2}));
    // Both taps reach the callback, so the first tap leaves the list and its cells in place.
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0]->name(), QStringLiteral("所有"));
    EXPECT_EQ(chosen[1]->key(), QStringLiteral("zoology"));

    auto plain = openSubjects(false);
    EXPECT_EQ(rowTexts(*plain), (QStringList{"古生物", "动物学", "植物学", "地质矿物"}));
}

TEST_F(PickListsTest, SubjectsComeFromTheStoredCopyWhileItIsCurrent)
{
    openSubjects(true);
    // Requests made so far. The second open must add none even though the server now answers with
    // a fault, so its five rows come from the stored reply.
    const int asked = int(queries(kSubjectsPath).size());
    museum.setFault(kSubjectsPath, museumserver::Fault::withCode(-1, QStringLiteral("维护中")));
    auto again = openSubjects(true);
    EXPECT_EQ(again->datas().size(), 5);
    EXPECT_EQ(int(queries(kSubjectsPath).size()), asked);
}

TEST_F(PickListsTest, AFailedSubjectLoadLeavesTheListEmptyWithoutAll)
{
    for (const FaultCase& c : listFaults()) {
        SCOPED_TRACE(c.name);
        QVDataManager::clearCache(); // the reply of the case before is kept
        museum.setFault(kSubjectsPath, c.fault);
        // Counted before the list is shown, so the wait below only passes once this case's request
        // has reached the faulted path.
        const std::size_t asked = queries(kSubjectsPath).size();
        auto list = std::make_shared<SubjectList>();
        list->setHasAll(true);
        show(list);
        ASSERT_TRUE(waitUntil([&] { return queries(kSubjectsPath).size() > asked; }));
        settleAnswers();
        // hasAll is set, yet there are zero rows: on failure the "all" entry is not added either.
        EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 0);
        settle();
    }
}

TEST_F(PickListsTest, ExpertsOfASubject)
{
    auto subject = std::make_shared<ExpertSubjectItem>();
    subject->setKey(QStringLiteral("paleontology"));
    // The subject's key becomes part of the expert query path, as the check on the paleontology
    // path shows.
    auto list = std::make_shared<ExpertList>(platform::TableViewStyle::Plain, subject);
    std::vector<ExpertItemPtr> picked;
    list->setOnSelect([&](ExpertItemPtr expert) { picked.push_back(expert); });
    show(list);
    ASSERT_TRUE(waitUntil([&] { return !list->datas().isEmpty(); }));
    EXPECT_EQ(rowTexts(*list), (QStringList{"王研究员", "赵教授"}));
    EXPECT_FALSE(queries(QStringLiteral("museum/app/community/paleontology/specialist")).empty());
    testsupport::tap(*list->tableView()->cellForRowAtIndexPath({0, 1}));
    ASSERT_EQ(picked.size(), 1u);
    // The second row's expert has sid 2.
    EXPECT_EQ(picked[0]->sid().longLongValue(), 2);
    EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("ExpertList.png")));
}

TEST_F(PickListsTest, ComplaintCatalogsAndTheirTypes)
{
    auto list = std::make_shared<ComplainCatalogList>();
    show(list);
    // Checked straight after show with no wait, so these entries are present without any server
    // reply.
    EXPECT_EQ(rowTexts(*list), (QStringList{"全部", "展品评论", "随手拍", "吐槽"}));
    std::vector<int> types;
    for (const auto& item : list->datas())
        types.push_back(item->type());
    // Types listed in row order, one for each entry.
    EXPECT_EQ(types, (std::vector<int>{0, 5, 4, 6}));
    auto cell = list->tableView()->cellForRowAtIndexPath({0, 0});
    EXPECT_EQ(cell->backgroundColor(), QColor(0, 164, 227));
    EXPECT_EQ(cell->textLabel()->textAlignment(), platform::TextAlignment::Center);
    // Without a block a tap does nothing.
    testsupport::tap(*cell);
}
