#include "community/ExpertList.h"
#include "community/SubjectList.h"

#include "service/DataManager.h"

namespace {

// Both lists are the colour of the experts' corner.
const QColor kColour(83, 196, 239);

// Stored copies answer at once; the waiting overlay covers the list only.
void startOnList(const DataRequestPtr& request, platform::ViewController& list)
{
    request->setCache(true);
    request->setHudSuperView(list.view());
    request->startAsynchronous();
}

} // namespace

SubjectList::SubjectList(platform::TableViewStyle style)
    : PickList(style, kColour, platform::TextAlignment::Left)
{}

ExpertSubjectItemPtr SubjectList::allSubjects()
{
    auto all = std::make_shared<ExpertSubjectItem>();
    all->setName(QStringLiteral("所有"));
    return all;
}

void SubjectList::viewDidLoad()
{
    PickList::viewDidLoad();
    const std::weak_ptr<SubjectList> weak = sharedAs<SubjectList>();
    startOnList(DataManager::loadExpertSubject([weak](QList<ExpertSubjectItemPtr> subjects, bool ok) {
                    auto self = weak.lock();
                    // A reply without subjects (a code such as -2 and no
                    // result) leaves the list as it is.
                    if (!self || !ok || subjects.isEmpty())
                        return;
                    if (self->hasAll_)
                        subjects.prepend(allSubjects());
                    self->setDatas(subjects);
                }),
                *this);
}

ExpertList::ExpertList(platform::TableViewStyle style, ExpertSubjectItemPtr subject)
    : PickList(style, kColour, platform::TextAlignment::Left)
    , subjectItem_(std::move(subject))
{}

void ExpertList::viewDidLoad()
{
    PickList::viewDidLoad();
    const std::weak_ptr<ExpertList> weak = sharedAs<ExpertList>();
    startOnList(DataManager::loadExpertWithSubject(subjectItem_,
                                                   [weak](QList<ExpertItemPtr> experts, bool ok) {
                                                       if (auto self = weak.lock(); self && ok)
                                                           self->setDatas(experts);
                                                   }),
                *this);
}
