// The guide as its program runs it, with one screen of its own: a text field
// that takes the focus as it appears, typed into with the on-screen keyboard.
// The stop-signal test runs it as a child: what it says on its output is what
// the test waits for before it stops it; a line on its input quits it as its
// window closing does. With STOPPED_GUIDE_HANGS_ON_QUIT set,
// its quit never ends; with STOPPED_GUIDE_HANGS_AT_EXIT, its last clean-up
// (a static's destructor, after the application) never ends. With
// STOPPED_GUIDE_STOPS_APART every stop signal after the first is a second
// stop; with STOPPED_GUIDE_STOPS_TOGETHER all of them are part of the first
// while the application lives.
#include "OnScreenKeyboardTestApi.h"

#include "app/GuideApplication.h"
#include "platform/Application.h"
#include "platform/TextField.h"
#include "platform/UserDefaults.h"
#include "platform/ViewController.h"
#include "platform/WebView.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr char kTypedKey[] = "TypedBeforeTheStop";

// Says `what` and never returns. A signal that was handled wakes the pause:
// "still <what>", and back.
[[noreturn]] void hangSaying(const char* what)
{
    std::printf("%s\n", what);
    std::fflush(stdout);
    for (;;) {
        ::pause();
        std::printf("still %s\n", what);
        std::fflush(stdout);
    }
}

void quitWhenTold()
{
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(input, &QSocketNotifier::activated, QCoreApplication::instance(), [input] {
        char line[64];
        if (::read(STDIN_FILENO, line, sizeof line) > 0)
            QCoreApplication::quit();
        else
            input->setEnabled(false);
    });
}

// Destroyed with the statics, once the application is gone.
struct LastCleanUp {
    ~LastCleanUp()
    {
        if (qEnvironmentVariableIsSet("STOPPED_GUIDE_HANGS_AT_EXIT"))
            hangSaying("cleaning up");
    }
};

class TypingScreen : public platform::ViewController {
public:
    void viewDidLoad() override
    {
        field_ = std::make_shared<platform::TextField>(QRectF(100, 100, 400, 40));
        view()->addSubview(field_);
    }
    void viewDidAppear(bool) override
    {
        if (typed_)
            return;
        typed_ = true;
        // A quit that never ends, for the stop that comes during it.
        const bool hangsOnQuit = qEnvironmentVariableIsSet("STOPPED_GUIDE_HANGS_ON_QUIT");
        if (hangsOnQuit)
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                             [] { hangSaying("quitting"); });
        const bool hangs = hangsOnQuit || qEnvironmentVariableIsSet("STOPPED_GUIDE_HANGS_AT_EXIT");
        // A booked visit's reminder waits on the clock: the reminders go with
        // the statics, after the application.
        platform::LocalNotification reminder;
        reminder.fireDate = QDateTime::currentDateTime().addDays(1);
        reminder.alertBody = QStringLiteral("tomorrow's visit");
        platform::Application::shared().scheduleLocalNotification(reminder);
        // Focused, the field calls the keyboard up, whose pinyin engine opens
        // its user folder (a temporary one when the cache folder is refused).
        field_->becomeFirstResponder();
        const auto keyboard = platform::OnScreenKeyboardTestApi::current();
        if (!keyboard) {
            std::printf("no keyboard\n");
            std::fflush(stdout);
            return;
        }
        const platform::OnScreenKeyboardTestApi keys(*keyboard);
        for (const char* letter : {"n", "i"}) {
            if (auto key = keys.keyForCharacter(QString::fromLatin1(letter)))
                key->sendActionsForControlEvents(platform::ControlEvent::TouchUpInside);
        }
        const QString composed = keys.composition();
        const qsizetype candidates = keys.candidates().size();
        // The browser engine starts ahead two seconds after the first frame;
        // a stop that ends the run comes after it, so that what it does to
        // the process's signals counts.
        auto* poll = new QTimer(QCoreApplication::instance());
        QObject::connect(
            poll, &QTimer::timeout, QCoreApplication::instance(), [poll, composed, candidates, hangs] {
                if (!hangs && !platform::WebView::isEngineStarted())
                    return;
                poll->stop();
                // A change the defaults write a moment later: the stop comes
                // first.
                platform::UserDefaults::standardUserDefaults().setObject(composed, QString::fromLatin1(kTypedKey));
                std::printf("typed %s with %lld candidates\n", qPrintable(composed),
                            static_cast<long long>(candidates));
                std::fflush(stdout);
                quitWhenTold();
            });
        poll->start(50);
    }

private:
    std::shared_ptr<platform::TextField> field_;
    bool typed_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    static LastCleanUp lastCleanUp;
    if (qEnvironmentVariableIsSet("STOPPED_GUIDE_STOPS_APART"))
        platform::Application::setStopsTakenTogetherWithinForTesting(0);
    if (qEnvironmentVariableIsSet("STOPPED_GUIDE_STOPS_TOGETHER"))
        platform::Application::setStopsTakenTogetherWithinForTesting(24 * 3600);
    return runGuide(argc, argv, [] { return std::make_shared<TypingScreen>(); });
}
