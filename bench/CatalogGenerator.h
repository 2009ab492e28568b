#pragma once

// A deterministic youth catalog document of about a given size, for
// benchmarks and for tests that need a large catalog: three sections, a few
// hundred folders up to three levels deep, and items with album-player markup
// (audio element, track list, cover), links to MP3 and EPUB files, covers and
// some character references. The same size and seed always give the same bytes.
//
// Header-only; include it with "${PROJECT_SOURCE_DIR}/bench" on the include path.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace kestrava::bench {

struct CatalogShape
{
    std::int64_t items = 0;   // items written
    std::int64_t folders = 0; // folders written
};

namespace generator_detail {

// splitmix64: small, fast and the same everywhere.
class Random
{
public:
    explicit Random(std::uint64_t seed)
        : m_state(seed)
    {
    }
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A number in [0, bound).
    int below(int bound) { return int(next() % std::uint64_t(bound)); }
    bool chance(int percent) { return below(100) < percent; }

private:
    std::uint64_t m_state;
};

inline void appendJsonString(QByteArray &out, const QByteArray &utf8)
{
    out += '"';
    for (char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    out += '"';
}

inline const char *word(Random &random)
{
    static const char *const words[] = {
        "Abenteuer", "Wald",     "Drache", "Freundschaft", "Sterne", "Meer",     "Zauberer", "Katze",  "Reise",
        "Schatz",    "Winter",   "Sommer", "Hörspiel",     "Lied",   "Märchen",  "Insel",    "Ritter", "Prinzessin",
        "Roboter",   "Detektiv", "und",    "der",          "die",    "das",      "mit",      "im",     "über",
        "gegen",     "für",      "kleine", "große",        "mutige", "schnelle",
    };
    return words[random.below(int(sizeof(words) / sizeof(words[0])))];
}

inline QByteArray sentence(Random &random, int words)
{
    QByteArray text;
    for (int i = 0; i < words; ++i) {
        if (i)
            text += ' ';
        text += word(random);
    }
    return text;
}

} // namespace generator_detail

// The document's UTF-8 bytes; about targetBytes long (at least the sections and folders).
inline QByteArray generateYouthCatalog(qsizetype targetBytes, std::uint64_t seed = 1, CatalogShape *shape = nullptr)
{
    using namespace generator_detail;
    Random random(seed);
    QByteArray out;
    out.reserve(targetBytes + 8192);
    out += "{\"sections\":[{\"id\":1,\"label\":\"Musik\"},{\"id\":2,\"label\":\"H\xc3\xb6rgeschichten\"},"
           "{\"id\":3,\"label\":\"E-Books\"}],\"folders\":{";

    // Folders: per section 10 top-level folders, 3 below each, 2 below each of those.
    std::vector<std::vector<std::int64_t>> sectionFolders(4);
    std::int64_t nextFolder = 100;
    bool firstFolder = true;
    auto addFolder = [&](std::int64_t parent, int section) {
        const std::int64_t id = nextFolder++;
        if (!firstFolder)
            out += ',';
        firstFolder = false;
        out += '"' + QByteArray::number(id) + "\":{\"id\":" + QByteArray::number(id)
               + ",\"parent\":" + QByteArray::number(parent) + ",\"label\":";
        QByteArray label = sentence(random, 1 + random.below(2));
        if (random.chance(15))
            label += " &amp; " + QByteArray(word(random));
        appendJsonString(out, label);
        out += '}';
        sectionFolders[std::size_t(section)].push_back(id);
        return id;
    };
    for (int section = 1; section <= 3; ++section) {
        for (int a = 0; a < 10; ++a) {
            const std::int64_t top = addFolder(section, section);
            for (int b = 0; b < 3; ++b) {
                const std::int64_t middle = addFolder(top, section);
                for (int c = 0; c < 2; ++c)
                    addFolder(middle, section);
            }
        }
    }
    out += "},\"items\":[";

    std::int64_t id = 0;
    while (out.size() < targetBytes || id == 0) {
        ++id;
        if (id > 1)
            out += ',';
        const int section = 1 + random.below(3);
        const QByteArray number = QByteArray::number(id);
        QByteArray html;
        const int paragraphs = 1 + random.below(3);
        for (int p = 0; p < paragraphs; ++p)
            html += "<p>" + sentence(random, 12 + random.below(30)) + (random.chance(20) ? " &ndash; " : ". ")
                    + "<strong>" + word(random) + "</strong> " + sentence(random, 6) + ".</p>\n";
        html += "<figure class=\"wp-block-image\"><img src=\"https://kestrava.example/wp-content/uploads/" + number
                + ".jpg\" alt=\"Cover " + number + "\" width=\"600\" height=\"600\"></figure>\n";
        if (section != 3) {
            const int tracks = 6 + random.below(15);
            const std::int64_t duration = 60000LL * (20 + random.below(60));
            html += "<div class=\"kv-album-player\" data-kv-duration-ms=\"" + QByteArray::number(duration)
                    + "\" data-kv-cover=\"https://download.kestrava.example/covers/" + number + ".jpg\">\n"
                    + "<audio controls preload=\"none\" src=\"https://download.kestrava.example/audio/" + number
                    + ".mp3\" aria-label=\"" + sentence(random, 3) + "\"></audio>\n<ol class=\"kv-tracks\">\n";
            for (int t = 0; t < tracks; ++t)
                html += "<li data-kv-track-ms=\"" + QByteArray::number(duration * t / tracks)
                        + "\"><span class=\"kv-track-title\">" + sentence(random, 2 + random.below(4)) + "</span></li>\n";
            html += "</ol>\n</div>\n";
            if (random.chance(30))
                html += "<p><a href=\"/wp-content/uploads/audio/" + number
                        + "-bonus.mp3\">Bonus: " + sentence(random, 2) + "</a></p>\n";
        }
        if (section == 3 || random.chance(10))
            html += "<p><a class=\"kv-epub\" href=\"https://download.kestrava.example/epub/" + number
                    + ".epub\">E-Book herunterladen</a></p>\n";
        html += "<p><a href=\"https://kestrava.example/kategorie/jugend/\">Mehr</a></p>";

        QByteArray cats = QByteArray::number(section);
        const std::vector<std::int64_t> &folders = sectionFolders[std::size_t(section)];
        const int folderCount = random.below(3);
        for (int f = 0; f < folderCount; ++f)
            cats += ',' + QByteArray::number(folders[std::size_t(random.below(int(folders.size())))]);
        if (random.chance(5))
            cats += ",2";

        out += "{\"id\":" + number + ",\"name\":";
        QByteArray name = sentence(random, 2 + random.below(4));
        if (random.chance(20))
            name += " &amp; " + QByteArray(word(random));
        if (random.chance(10))
            name = "<em>" + name + "</em>";
        appendJsonString(out, name);
        out += ",\"url\":\"https://kestrava.example/jugend/" + number + "/\",\"cats\":[" + cats + ']';
        if (random.chance(70))
            out += ",\"cover\":\"https://download.kestrava.example/covers/" + number + "-gross.jpg\"";
        out += ",\"html\":";
        appendJsonString(out, html);
        out += '}';
    }
    out += "]}";
    if (shape) {
        shape->items = id;
        shape->folders = nextFolder - 100;
    }
    return out;
}

// A catalog whose music folder 11 ("Alle Lieder") holds `entries` albums, each
// with a title of two to five words, one MP3 file and a cover of its own at
// `mediaOrigin` + "/media/covers/N.png" (N from 1), and whose entries are
// on `siteOrigin` (e.g. "https://localhost"). The same arguments always give
// the same bytes.
inline QByteArray generateShelfCatalog(int entries, const QByteArray &mediaOrigin, const QByteArray &siteOrigin)
{
    using namespace generator_detail;
    Random random(7);
    QByteArray out = "{\"sections\":[{\"id\":1,\"label\":\"Musik\"},{\"id\":2,\"label\":\"H\xc3\xb6rgeschichten\"},"
                     "{\"id\":3,\"label\":\"E-Books\"}],\"folders\":{\"11\":{\"id\":11,\"parent\":1,"
                     "\"label\":\"Alle Lieder\"}},\"items\":[";
    for (int i = 1; i <= entries; ++i) {
        const QByteArray number = QByteArray::number(i);
        if (i > 1)
            out += ',';
        out += "{\"id\":" + number + ",\"name\":";
        appendJsonString(out, sentence(random, 2 + random.below(4)));
        out += ",\"url\":\"" + siteOrigin + "/jugend/" + number + "/\",\"cats\":[11],\"cover\":\"" + mediaOrigin
               + "/media/covers/" + number + ".png\",\"html\":";
        appendJsonString(out, "<p><a href=\"" + mediaOrigin + "/media/audio/" + number + ".mp3\">Lied " + number
                                  + "</a></p>");
        out += '}';
    }
    out += "]}";
    return out;
}

// A catalog with one story (id 1, in the stories folder 21) of `tracks`
// tracks in the album player's markup over one audio file, with a cover.
inline QByteArray generateStoryCatalog(int tracks, const QByteArray &mediaOrigin, const QByteArray &siteOrigin)
{
    using namespace generator_detail;
    Random random(11);
    const qint64 trackMs = 60'000;
    QByteArray html = "<p>Eine Geschichte in " + QByteArray::number(tracks)
                      + " Kapiteln.</p><div class=\"kv-album-player\" data-kv-duration-ms=\""
                      + QByteArray::number(trackMs * tracks) + "\"><audio src=\"" + mediaOrigin
                      + "/media/audio/story.mp3\" aria-label=\"Die lange Geschichte\"></audio><ol>";
    for (int t = 0; t < tracks; ++t)
        html += "<li data-kv-track-ms=\"" + QByteArray::number(trackMs * t) + "\">"
                + sentence(random, 2 + random.below(4)) + "</li>";
    html += "</ol></div>";
    QByteArray out = "{\"sections\":[{\"id\":1,\"label\":\"Musik\"},{\"id\":2,\"label\":\"H\xc3\xb6rgeschichten\"},"
                     "{\"id\":3,\"label\":\"E-Books\"}],\"folders\":{\"21\":{\"id\":21,\"parent\":2,"
                     "\"label\":\"Lange Geschichten\"}},\"items\":[{\"id\":1,\"name\":\"Die lange Geschichte\",\"url\":\""
                     + siteOrigin + "/jugend/1/\",\"cats\":[21],\"cover\":\"" + mediaOrigin
                     + "/media/covers/1.png\",\"html\":";
    appendJsonString(out, html);
    out += "}]}";
    return out;
}

} // namespace kestrava::bench
