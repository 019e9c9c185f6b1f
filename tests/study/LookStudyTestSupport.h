#pragma once

// The look-and-study page pushed on the root navigation against the demo
// museum, with hand-made specimens over the museum's pictures.
#include "StudyTestSupport.h"

#include "study/LookStudyViewController.h"

#include "model/InfoItem.h"
#include "model/SpecimenItem.h"

#include "platform/ProgressHUD.h"
#include "platform/Random.h"

#include <algorithm>
#include <vector>

class LookStudyTest : public StudyScreenTest {
protected:
    void TearDown() override
    {
        platform::setRandomSource({});
        StudyScreenTest::TearDown();
    }

    static QString specimenPicture(const QString& name) { return QStringLiteral("upload/specimen/") + name; }

    static SpecimenItemPtr specimen(const QStringList& lookPics, const QString& film = QString(),
                                    const QString& ar = QString(), const QStringList& studyPics = {})
    {
        auto s = std::make_shared<SpecimenItem>();
        s->setName(QStringLiteral("金凤蝶"));
        s->setLookPics(lookPics);
        s->setLookVideoPath(film);
        s->setLookARPath(ar);
        s->setStudyPics(studyPics);
        return s;
    }
    static InfoItemPtr point(const QString& title, int type, qint64 sid = 94, qint64 relation = 22)
    {
        auto p = std::make_shared<InfoItem>();
        p->setTitle(title);
        p->setType(type);
        if (sid > 0)
            p->setSid(model::Value(sid));
        p->setRelationId(model::Value(relation));
        return p;
    }

    std::shared_ptr<LookStudyViewController> open(const SpecimenItemPtr& item, const InfoItemPtr& info)
    {
        auto page = std::make_shared<LookStudyViewController>();
        page->setItem(item);
        page->setInfoItem(info);
        return show(page);
    }

    // Moves the clock in small steps, so that animations begun on the way
    // (the arrows after a page scroll) end within the time.
    void advanceInSteps(double seconds)
    {
        const double step = 0.05;
        double done = 0;
        for (; seconds - done > step; done += step)
            clock.advance(step);
        clock.advance(seconds - done);
    }

    // Waits until the condition holds, then lets short animations end.
    void settle(const std::function<bool()>& condition)
    {
        EXPECT_TRUE(testsupport::waitFor(condition));
        settleCalls();
        clock.advance(1.1);
    }

    std::vector<QString> overlayTexts(const platform::View* view = nullptr) const
    {
        return testsupport::overlayTexts(view ? view : window.get());
    }
    bool showsText(const QString& text, const platform::View* view = nullptr) const
    {
        const auto texts = overlayTexts(view);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    // A random source that answers the given numbers in turn, then zeros.
    void seedRandom(std::vector<quint32> numbers)
    {
        auto left = std::make_shared<std::vector<quint32>>(std::move(numbers));
        platform::setRandomSource([left] {
            if (left->empty())
                return quint32(0);
            const quint32 n = left->front();
            left->erase(left->begin());
            return n;
        });
    }
};
