#pragma once

#include "app/Help.h"
#include "model/GameTaskItem.h"
#include "model/GameThemeItem.h"
#include "model/InfoItem.h"
#include "model/User.h"
#include "service/DataRequest.h"
#include "treasurehunt/GameDetailViewController.h"
#include "treasurehunt/StopwatchView.h"
#include "treasurehunt/TaskButton.h"
#include "treasurehunt/ThemeButton.h"

#include "platform/Button.h"
#include "platform/Label.h"
#include "platform/ScrollView.h"
#include "platform/ViewController.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The treasure-hunt screen: the visitor picks a theme, sees up to six of its
// tasks (completed ones plain with a badge, the others blurred under a lock),
// opens a task's popup and starts it, or gives up the running hunt. The
// stopwatch shows how long the running hunt has lasted. The map pushes it
// with its running task (which only picks the first theme); a started task
// goes back to the map through onStartTask, with the theme's exhibits, and
// the screen pops itself.
class GameViewController : public platform::ViewController, public NavigationBarConfiguring {
public:
    explicit GameViewController(QString nibName = QStringLiteral("GameViewController"),
                                GameTaskItemPtr gameTheme = nullptr);

    // Called after the server accepted a start, just before the screen pops.
    void setOnStartTask(std::function<void(QList<InfoItemPtr>, GameTaskItemPtr)> f) { onStartTask_ = std::move(f); }
    const std::function<void(QList<InfoItemPtr>, GameTaskItemPtr)>& onStartTask() const { return onStartTask_; }
    // Called by the give-up button.
    void setOnGiveupTask(std::function<void()> f) { onGiveupTask_ = std::move(f); }
    const std::function<void()>& onGiveupTask() const { return onGiveupTask_; }
    // The running task it was given (none when no hunt runs).
    const GameTaskItemPtr& gameTheme() const { return currentTask_; }

    const GameThemeItemPtr& currentTheme() const { return currentTheme_; }
    qint64 completeCount() const { return completeCount_; }
    const std::shared_ptr<platform::View>& contentView() const { return contentView_; }
    const std::shared_ptr<platform::ScrollView>& menuSV() const { return menuSV_; }
    const std::shared_ptr<platform::ScrollView>& themeSV() const { return themeSV_; }
    const std::shared_ptr<platform::ScrollView>& taskSV() const { return taskSV_; }
    const std::shared_ptr<StopwatchView>& stopwatchView() const { return stopwatchView_; }
    const std::shared_ptr<platform::Button>& giveupBt() const { return giveupBt_; }
    const std::shared_ptr<platform::Label>& completeTaskLabel() const { return completeTaskLabel_; }
    const std::vector<std::shared_ptr<ThemeButton>>& themeButtons() const { return themeButtons_; }
    // The dimming over the content while a task popup is open.
    const std::shared_ptr<platform::View>& dimmingLayer() const { return dimmingLayer_; }
    // The task popup while it is open.
    const std::shared_ptr<GameDetailViewController>& detailViewController() const { return detail_; }

    // platform::ViewController
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // NavigationBarConfiguring
    void configNavigationBar() override;

    void onMenuBt();
    void onThemeButton(const std::shared_ptr<ThemeButton>& button);
    void onIconBt(const std::shared_ptr<TaskButton>& button);
    void onTaskStartBt(const std::shared_ptr<TaskButton>& button, const UserPtr& user);
    void onGiveupBt();

private:
    void buildContent();
    void buildSideColumn();
    void initializeThemeSV(const GameTaskItemPtr& task);
    void showThemes(const QList<GameThemeItemPtr>& themes);
    void initializeTaskSV(const GameThemeItemPtr& theme);
    void cleanTaskView();
    void addTaskView(const GameThemeItemPtr& theme);
    void showTasks(const QList<GameTaskItemPtr>& tasks);
    std::shared_ptr<platform::View> taskViewWithTaskItem(const GameTaskItemPtr& task, int index);
    void closeDetail(const std::shared_ptr<GameDetailViewController>& detail, bool scrollBack);
    void endHunt();
    void showGiveupBt(bool shown);
    void dropRequests();

    GameTaskItemPtr currentTask_;
    GameThemeItemPtr currentTheme_;
    qint64 completeCount_ = 0;
    std::function<void(QList<InfoItemPtr>, GameTaskItemPtr)> onStartTask_;
    std::function<void()> onGiveupTask_;

    std::shared_ptr<platform::View> contentView_;
    std::shared_ptr<platform::ScrollView> menuSV_;
    std::shared_ptr<platform::ScrollView> themeSV_;
    std::shared_ptr<platform::ScrollView> taskSV_;
    std::shared_ptr<platform::View> stopwatch_;
    std::shared_ptr<StopwatchView> stopwatchView_;
    std::shared_ptr<platform::Button> giveupBt_;
    std::shared_ptr<platform::Label> completeTaskLabel_;
    std::vector<std::shared_ptr<ThemeButton>> themeButtons_;
    std::shared_ptr<platform::View> dimmingLayer_;
    std::shared_ptr<GameDetailViewController> detail_;

    DataRequestPtr requestTheme_;
    DataRequestPtr requestTask_;
    DataRequestPtr requestExhibit_;
    DataRequestPtr requestGameStart_;
};
