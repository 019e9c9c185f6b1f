#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace platform {

// Turns typed pinyin letters into Chinese text, on libpinyin and the
// dictionary Debian ships with it. The letters gather until a candidate is
// chosen; a candidate that covers only the first syllables is kept and the
// candidates go on for the rest, so "konglong" can be had as 恐龙 at once or
// as 恐 and then 龙. Nothing the visitor chooses is learnt or saved: a kiosk
// serves strangers one after another.
class PinyinComposer {
public:
    PinyinComposer();
    ~PinyinComposer();
    PinyinComposer(const PinyinComposer&) = delete;
    PinyinComposer& operator=(const PinyinComposer&) = delete;

    // False when the dictionary cannot be loaded; letters then stay letters.
    bool isAvailable() const;

    bool isComposing() const { return !letters_.isEmpty(); }
    // Adds a lower-case letter (a-z, or ' to split syllables).
    void appendLetter(QChar letter);
    // Takes back the last letter, after the part already chosen.
    void removeLastLetter();
    void reset();

    // What is being composed: the part chosen so far, then the letters still
    // open (shown in the candidate bar).
    QString composition() const;
    // The candidates for the letters still open, best first.
    QStringList candidates() const { return candidates_; }
    // What choosing a candidate did: the engine refused it (nothing changed),
    // took it for the first syllables (the candidates go on for the rest), or
    // finished the input (the composer is then empty again and `text` holds
    // the whole of it).
    struct Choice {
        enum class Outcome { Refused, Partial, Finished };
        Outcome outcome = Outcome::Refused;
        QString text;
    };
    Choice choose(int index);

    // While set, the engine refuses every candidate, as libpinyin may.
    static void setRefusesChoicesForTesting(bool refuses);

private:
    void refresh();

    struct Engine;
    std::unique_ptr<Engine> engine_;
    QString letters_;
    QString chosen_;
    int offset_ = 0; // letters covered by the chosen part
    QStringList candidates_;
};

} // namespace platform
