// The guide as its program runs it, with one screen of its own: a text field
// that takes the focus as it appears, typed into with the on-screen keyboard.
// The stop-signal test runs it as a child: what it says on its output is what
// the test waits for before it stops it. With STOPPED_GUIDE_HANGS_ON_QUIT set,
// its quit never ends.
#include "OnScreenKeyboardTestApi.h"

#include "app/GuideApplication.h"
#include "platform/Application.h"
#include "platform/TextField.h"
#include "platform/UserDefaults.h"
#include "platform/ViewController.h"
#include "platform/WebView.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr char kTypedKey[] = "TypedBeforeTheStop";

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
        if (hangsOnQuit) {
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
                std::printf("quitting\n");
                std::fflush(stdout);
                // A signal that was handled wakes the pause: said, and back.
                for (;;) {
                    ::pause();
                    std::printf("still quitting\n");
                    std::fflush(stdout);
                }
            });
        }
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
            poll, &QTimer::timeout, QCoreApplication::instance(), [poll, composed, candidates, hangsOnQuit] {
                if (!hangsOnQuit && !platform::WebView::isEngineStarted())
                    return;
                poll->stop();
                // A change the defaults write a moment later: the stop comes
                // first.
                platform::UserDefaults::standardUserDefaults().setObject(composed, QString::fromLatin1(kTypedKey));
                std::printf("typed %s with %lld candidates\n", qPrintable(composed),
                            static_cast<long long>(candidates));
                std::fflush(stdout);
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
    return runGuide(argc, argv, [] { return std::make_shared<TypingScreen>(); });
}
