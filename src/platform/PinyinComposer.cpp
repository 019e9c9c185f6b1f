#include "platform/PinyinComposer.h"

#include "platform/SaidOnce.h"
#include "platform/Storage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <pinyin.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcPinyin, "museum.platform.pinyin", QtWarningMsg)

namespace platform {

namespace {

// Enough to fill the bar several times over; the rarest characters of a
// syllable come last and are never wanted on a museum's forms.
constexpr int kMostCandidates = 64;

bool refusesChoices = false;

// libpinyin reads the version stamp of its user folder ("user.conf") at
// every start and complains on the console, without a line end, when there
// is none; it writes one only when it saves what it learnt, which the guide
// never does. The stamp is the system dictionary's own versions, in the lines
// and order libpinyin writes, so the folder is taken as made for this
// dictionary and left alone. Written through the folder's descriptor, as
// the guide's stores are.
void stampUserFolder(const FolderHandle& folder, const QString& path)
{
    const QString stamp = QStringLiteral("user.conf");
    removeLeftoverTemporaries(folder.fd());
    if (existsAt(folder.fd(), stamp)) {
        return;
    }
    QFile table(QStringLiteral(MUSEUM_PINYIN_DATA_DIR "/table.conf"));
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return;
    }
    const QList<QByteArray> lines = table.readAll().split('\n');
    QByteArray written;
    for (const char* key : {"binary format version:", "model data version:", "database format:"}) {
        const auto line = std::find_if(lines.begin(), lines.end(),
                                       [key](const QByteArray& l) { return l.trimmed().startsWith(key); });
        if (line == lines.end()) {
            return;
        }
        written += line->trimmed() + '\n';
    }
    QString why;
    if (!writeWhole(folder.fd(), stamp, written, true, &why)) {
        warnOnceAbout(path + QLatin1Char('/') + stamp,
                      QStringLiteral("could not be stored (") + why + QLatin1Char(')'));
    }
}

// Without a cache folder of the guide's own (refused, and said), a folder
// of the user's in the temporary folder stands in for the pinyin folder:
// an empty name would lead libpinyin to the working folder. It is made at
// one place, "museum-guide-pinyin-<uid>", where every such start makes it,
// so that the one a killed run left is the next run's, never one more; a
// link or someone else's folder there is refused (never followed), and a
// folder of a drawn name stands in then. It goes as the application ends,
// through its descriptor, never as a static is destroyed.
struct PinyinStandIn {
    QString temporaryFolder;
    QString name;
    FolderHandle held;
};

PinyinStandIn*& pinyinStandIn()
{
    static PinyinStandIn* standIn = nullptr; // never destroyed
    return standIn;
}

void removePinyinStandIn()
{
    PinyinStandIn* standIn = pinyinStandIn();
    if (!standIn || !standIn->held.isOpen()) {
        return;
    }
    QList<QByteArray> names;
    forEachName(standIn->held.fd(), [&names](const char* name, unsigned char, quint64) { names.append(name); });
    for (const QByteArray& name : std::as_const(names)) {
        ::unlinkat(standIn->held.fd(), name.constData(), 0);
    }
    // Only the folder that was held, should its name lead elsewhere now.
    const FolderHandle parent(::open(QFile::encodeName(standIn->temporaryFolder).constData(),
                                     O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const QByteArray name = QFile::encodeName(standIn->name);
    struct stat held {};
    struct stat named {};
    if (parent.isOpen() && ::fstat(standIn->held.fd(), &held) == 0 &&
        ::fstatat(parent.fd(), name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
        ::unlinkat(parent.fd(), name.constData(), AT_REMOVEDIR);
    }
    standIn->held = {};
}

FolderHandle openPinyinStandIn(QString* path)
{
    auto* standIn = new PinyinStandIn;
    standIn->temporaryFolder = QDir::tempPath();
    standIn->name = QStringLiteral("museum-guide-pinyin-%1").arg(::geteuid());
    standIn->held = openOwnFolder(standIn->temporaryFolder + QLatin1Char('/') + standIn->name, true);
    if (!standIn->held.isOpen()) {
        QTemporaryDir drawn(standIn->temporaryFolder + QStringLiteral("/museum-guide-pinyin-XXXXXX"));
        drawn.setAutoRemove(false);
        if (drawn.isValid()) {
            standIn->name = QFileInfo(drawn.path()).fileName();
            standIn->held = openOwnFolder(drawn.path(), false);
        }
    }
    if (!standIn->held.isOpen()) {
        delete standIn;
        return {};
    }
    *path = standIn->temporaryFolder + QLatin1Char('/') + standIn->name;
    pinyinStandIn() = standIn;
    qAddPostRoutine(removePinyinStandIn);
    return standIn->held.duplicate();
}

// The dictionary is large (about 100 ms to load): it is loaded once, when the
// first composer is made, and kept for the run.
pinyin_context_t* sharedContext()
{
    static pinyin_context_t* context = [] {
        // The user folder is where libpinyin would keep what it learns; it
        // learns nothing here, but it wants one, made and stamped before it
        // opens, and it checks and cleans the files it finds there.
        // The folder is held open for the run from its check, and handed to
        // libpinyin as its descriptor's own entry: a folder swapped for a
        // link since leads it nowhere.
        static FolderHandle held;
        QString user;
        held = Storage::openCacheSubfolder(QStringLiteral("pinyin"), &user);
        if (!held.isOpen()) {
            held = openPinyinStandIn(&user);
        }
        QString given;
        if (held.isOpen()) {
            stampUserFolder(held, user);
            given = descriptorPath(held.fd());
            if (given.isEmpty()) {
                given = user; // no /proc: the folder as it was just checked
            }
        }
        pinyin_context_t* made =
            given.isEmpty() ? nullptr : pinyin_init(MUSEUM_PINYIN_DATA_DIR, QFile::encodeName(given).constData());
        if (!made) {
            qCWarning(lcPinyin) << "the pinyin dictionary could not be loaded from" << MUSEUM_PINYIN_DATA_DIR;
            return made;
        }
        // Syllables may be cut short ("kongl") and common slips are forgiven.
        const pinyin_option_t options = pinyin_option_t(PINYIN_INCOMPLETE) | pinyin_option_t(PINYIN_CORRECT_ALL) |
                                        pinyin_option_t(USE_DIVIDED_TABLE) | pinyin_option_t(USE_RESPLIT_TABLE) |
                                        pinyin_option_t(DYNAMIC_ADJUST);
        pinyin_set_options(made, options);
        return made;
    }();
    return context;
}

// The dictionary also knows the rare ideographs of the extension blocks,
// which no face the guide ships can draw: such candidates would show as
// empty boxes.
bool drawable(const QString& text)
{
    for (const char32_t c : text.toUcs4()) {
        if (c >= 0x3400 && (c < 0x4E00 || c > 0x9FFF) && c < 0xF900) {
            return false;
        }
        if (c > 0xFFFF) {
            return false;
        }
    }
    return true;
}

} // namespace

struct PinyinComposer::Engine {
    pinyin_instance_t* instance = nullptr;
    // The shown candidates' places in libpinyin's list of the last guess.
    std::vector<guint> places;
    size_t parsed = 0;
};

PinyinComposer::PinyinComposer()
    : engine_(std::make_unique<Engine>())
{
    if (pinyin_context_t* context = sharedContext()) {
        engine_->instance = pinyin_alloc_instance(context);
    }
}

PinyinComposer::~PinyinComposer()
{
    if (engine_->instance) {
        pinyin_free_instance(engine_->instance);
    }
}

bool PinyinComposer::isAvailable() const { return engine_->instance != nullptr; }

void PinyinComposer::appendLetter(QChar letter)
{
    letters_.append(letter);
    refresh();
}

void PinyinComposer::removeLastLetter()
{
    if (letters_.size() > offset_) {
        letters_.chop(1);
    } else {
        // Nothing open after the chosen part: the choice is taken back.
        chosen_.clear();
        offset_ = 0;
    }
    if (letters_.isEmpty()) {
        reset();
        return;
    }
    refresh();
}

void PinyinComposer::reset()
{
    letters_.clear();
    chosen_.clear();
    offset_ = 0;
    candidates_.clear();
    engine_->places.clear();
    engine_->parsed = 0;
    if (engine_->instance) {
        pinyin_reset(engine_->instance);
    }
}

QString PinyinComposer::composition() const { return chosen_ + letters_.mid(offset_); }

void PinyinComposer::refresh()
{
    candidates_.clear();
    engine_->places.clear();
    pinyin_instance_t* instance = engine_->instance;
    if (!instance) {
        return;
    }
    pinyin_reset(instance);
    pinyin_parse_more_full_pinyins(instance, letters_.toLatin1().constData());
    engine_->parsed = pinyin_get_parsed_input_length(instance);
    if (size_t(offset_) >= engine_->parsed) {
        return;
    }
    pinyin_guess_sentence(instance);
    pinyin_guess_candidates(instance, size_t(offset_), SORT_BY_PHRASE_LENGTH_AND_PINYIN_LENGTH_AND_FREQUENCY);
    guint count = 0;
    pinyin_get_n_candidate(instance, &count);
    for (guint i = 0; i < count && candidates_.size() < kMostCandidates; ++i) {
        lookup_candidate_t* candidate = nullptr;
        lookup_candidate_type_t type = NORMAL_CANDIDATE;
        const gchar* text = nullptr;
        if (!pinyin_get_candidate(instance, i, &candidate) || !pinyin_get_candidate_type(instance, candidate, &type) ||
            !pinyin_get_candidate_string(instance, candidate, &text) || !text) {
            continue;
        }
        // Whole-sentence guesses are for the input from its start only.
        if (offset_ > 0 && type == NBEST_MATCH_CANDIDATE) {
            continue;
        }
        const QString shown = QString::fromUtf8(text);
        if (shown.isEmpty() || !drawable(shown) || candidates_.contains(shown)) {
            continue;
        }
        candidates_.append(shown);
        engine_->places.push_back(i);
    }
}

void PinyinComposer::setRefusesChoicesForTesting(bool refuses) { refusesChoices = refuses; }

PinyinComposer::Choice PinyinComposer::choose(int index)
{
    if (index < 0 || index >= candidates_.size() || !engine_->instance) {
        return {};
    }
    lookup_candidate_t* candidate = nullptr;
    if (refusesChoices || !pinyin_get_candidate(engine_->instance, engine_->places[size_t(index)], &candidate)) {
        return {};
    }
    chosen_ += candidates_[index];
    const int cursor = pinyin_choose_candidate(engine_->instance, size_t(offset_), candidate);
    // Always forward, whatever the engine answers: every choice covers at
    // least one more letter.
    offset_ = std::max(offset_ + 1, cursor);
    if (size_t(offset_) < engine_->parsed) {
        refresh();
        return {Choice::Outcome::Partial, {}};
    }
    // Letters that are no pinyin go in as they were typed.
    const QString finished = chosen_ + letters_.mid(offset_);
    reset();
    return {Choice::Outcome::Finished, finished};
}

} // namespace platform
