#pragma once

#include "model/PostItem.h"

#include "platform/Font.h"
#include "platform/IndexPath.h"
#include "platform/TextLayout.h"

#include <QColor>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace platform {
class Label;
class PullToRefresh;
class ScrollView;
class View;
} // namespace platform
class QVRemoteImageView;

// What the forum's screens share: the texts of posts, replies and comments
// are shown as attributed text whose paragraphs are 1.5 lines apart, and are
// measured in the same style by one function (which tests replace with a
// fixed one); cards have the same soft shadow, portraits are circles that
// load the author's picture, and a page is only taken from a reply that held
// one.
class Forum {
public:
    Forum() = delete;

    // A reply the server counted as a success may still hold no page (a code
    // such as -2 without a result): the lists keep their rows then.
    static bool isPage(const PostPageItemPtr& page) { return page && !page->currentPage().isNil(); }

    static constexpr double kLineHeightMultiple = 1.5;
    // Who wrote a post, a reply or a comment, and the comment count.
    static constexpr QColor kNameColour{0, 122, 178};

    // The source type (postSourceType) of a comment on an exhibit.
    static constexpr int kExhibitCommentSource = 5;
    // Asks for the sign-in screen; the discussion screen answers it.
    static inline const QString kLoginNotification = QStringLiteral("SystemManagementLoginNotification");

    // The text with the forum's paragraph style only: the label's own font
    // shows it.
    static platform::AttributedString attributedText(const QString& text);
    // The same with a font of its own.
    static platform::AttributedString attributedText(const QString& text, const platform::Font& font);

    // The height of the text laid out in `font` at `width`, 1.5 lines apart;
    // a `boxHeight` above 0 keeps only the lines that fit in it (the first
    // always).
    static double heightOfText(const QString& text, const platform::Font& font, double width, double boxHeight = 0);
    using Measurer =
        std::function<double(const QString& text, const platform::Font& font, double width, double boxHeight)>;
    // Null restores the real measurement.
    static void setMeasurerForTesting(Measurer measurer);

    // A label of a card, found by its tag.
    static std::shared_ptr<platform::Label> label(const platform::Font& font, const QColor& colour, int tag);

    // The paged lists' pull-to-refresh: pulling down runs `firstPage`,
    // pulling up `nextPage`, with the forum's texts; the first page is
    // asked for once the list is on screen.
    static std::shared_ptr<platform::PullToRefresh> attachRefresh(const std::shared_ptr<platform::ScrollView>& list,
                                                                  std::function<void()> firstPage,
                                                                  std::function<void()> nextPage);
    // The same for a screen's own operations, called while it exists.
    template <class Screen>
    static std::shared_ptr<platform::PullToRefresh>
    attachRefresh(const std::shared_ptr<platform::ScrollView>& list, const std::weak_ptr<Screen>& screen,
                  void (Screen::*firstPage)(), void (Screen::*nextPage)())
    {
        auto call = [screen](void (Screen::*operation)()) {
            return [screen, operation] {
                if (auto self = screen.lock())
                    (self.get()->*operation)();
            };
        };
        return attachRefresh(list, call(firstPage), call(nextPage));
    }
    // Appends the records of a further page to `rows`, takes the page number
    // the server reports, and gives the positions of the new rows.
    static std::vector<platform::IndexPath> appendPage(QList<PostItemPtr>& rows, const PageItem<PostItem>& page,
                                                       qint64& currentPage);

    // The card behind a post, reply or comment: rounded 10 points, a faint
    // shadow under it.
    static void styleCard(platform::View& card);
    // A circle with the "loading150.png" placeholder, whose pending loads
    // are cancelled before it asks for the portrait at `path` (nothing
    // for no path).
    static void showPortrait(const std::shared_ptr<QVRemoteImageView>& view, const QString& path);
};
