#include "study/QuestionDetailViewController.h"

QuestionDetailViewController::QuestionDetailViewController(QString nibName, QList<QuestionItemPtr> questionItems,
                                                           LearnBookItemPtr learnBookItem, qint64 initialIndex,
                                                           bool justShowResult)
    : platform::ViewController(std::move(nibName))
    , questionItems_(std::move(questionItems))
    , learnBookItem_(std::move(learnBookItem))
    , currentIndex_(initialIndex)
    , justShowResult_(justShowResult)
{
}

QuestionDetailViewController::~QuestionDetailViewController() = default;

void QuestionDetailViewController::viewDidLoad() { view()->setBackgroundColor(Qt::white); }

void QuestionDetailViewController::viewWillAppear(bool animated)
{
    (void)animated;
    configNavigationBar();
}

void QuestionDetailViewController::configNavigationBar() {}
