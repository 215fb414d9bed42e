/*
 * Holds the table of dictation languages and answers questions about it: lookup by code, names for
 * the interface, prompts for the engines, and the subset each engine offers. The constant rows are
 * turned into Language values once, on the first call of all(), and the engine lists are then
 * picked from that result by code. To choose a language from system settings, bestMatch() sends
 * each identifier through candidateCodes() and searches the list it was given. The lists are
 * function-local statics, so their references stay valid until the program exits, and the first
 * use may come from any thread.
 */
#include "modes/Language.h"

#include <QCoreApplication>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <QLocale>

namespace velm {

namespace {

// Plain literals keep the table constexpr; fromRow() makes the strings. The id is matched exactly
// by find() and byCodes(), and stored modes refer to it, so changing one cuts existing modes off
// from their row.
struct Row {
    const char* id;
    const char* name;
    const char* vocabulary; ///< UTF-8
};

// The order is the order the pickers show.
constexpr Row kRows[] = {
    {"en", "English", "Hey, here are some of the names and words that might be used"},
    {"en-UK", "English (British)",
     "Here are some of the names and words you might hear, use British spellings like 'theatre', 'realise', and "
     "'honour'."},
    {"fr", "French", "Salut, voici quelques noms et mots qui pourraient être utilisés"},
    {"de", "German", "Hallo, hier sind einige Namen und Wörter, die verwendet werden könnten"},
    {"ja", "Japanese", "こんにちは、使われるかもしれない名前や言葉をいくつか紹介します"},
    {"es", "Spanish", "Hola, aquí hay algunos nombres y palabras que podrían usarse"},
    {"zh", "Chinese", "你好，这里有一些可能会用到的名字和词语"},
    {"zh-TW", "Chinese (Traditional)", "你好，這裡有一些可能會用到的名字和詞語"},
    {"nl", "Dutch", "Hoi, hier zijn enkele namen en woorden die gebruikt kunnen worden"},
    {"hi", "Hindi", "नमस्ते, यहाँ कुछ नाम और शब्द हैं जिनका उपयोग किया जा सकता है"},
    {"ru", "Russian", "Привет, вот некоторые имена и слова, которые могут использоваться"},
    {"ko", "Korean", "안녕하세요, 사용될 수 있는 몇 가지 이름과 단어입니다"},
    {"it", "Italian", "Ciao, ecco alcuni nomi e parole che potrebbero essere usati"},
    {"uk", "Ukrainian", "Привіт, ось деякі імена та слова, які можуть використовуватися"},
    {"pl", "Polish", "Cześć, oto kilka imion i słów, które mogą zostać użyte"},
    {"pt", "Portuguese", "Olá, aqui estão alguns nomes e palavras que podem ser usados"},
    {"tr", "Turkish", "Merhaba, işte kullanılabilecek bazı isimler ve kelimeler"},
    {"el", "Greek", "Γεια, εδώ είναι μερικά ονόματα και λέξεις που μπορεί να χρησιμοποιηθούν"},
    {"cs", "Czech", "Ahoj, zde jsou některá jména a slova, která mohou být použita"},
    {"sv", "Swedish", "Hej, här är några namn och ord som kan användas"},
    {"no", "Norwegian", "Hei, her er noen navn og ord som kan brukes"},
    {"da", "Danish", "Hej, her er nogle navne og ord, der kan blive brugt"},
    {"id", "Indonesian", "Halo, berikut beberapa nama dan kata yang mungkin digunakan"},
    {"auto", "Automatic", ""},
    {"af", "Afrikaans", "Hallo, hier is 'n paar name en woorde wat gebruik kan word"},
    {"sq", "Albanian", "Përshëndetje, ja disa emra dhe fjalë që mund të përdoren"},
    {"am", "Amharic", "ሰላም፣ ሊጠቀሙ የሚችሉ አንዳንድ ስሞችና ቃላት እነሆ"},
    {"ar", "Arabic", "مرحبًا، إليك بعض الأسماء والكلمات التي قد تُستخدم"},
    {"hy", "Armenian", "Բարև, ահա մի քանի անուններ և բառեր, որոնք կարող են օգտագործվել"},
    {"as", "Assamese", "নমস্কাৰ, ইয়াত ব্যৱহাৰ হ'ব পৰা কিছুমান নাম আৰু শব্দ আছে"},
    {"az", "Azerbaijani", "Salam, burada istifadə oluna biləcək bəzi adlar və sözlər var"},
    {"ba", "Bashkir", "Сәләм, бында ҡулланылыуы мөмкин булған ҡайһы бер исемдәр һәм һүҙҙәр"},
    {"eu", "Basque", "Kaixo, hona hemen erabil litezkeen izen eta hitz batzuk"},
    {"be", "Belarusian", "Прывітанне, вось некаторыя імёны і словы, якія могуць выкарыстоўвацца"},
    {"bn", "Bengali", "নমস্কার, এখানে কিছু নাম এবং শব্দ রয়েছে যা ব্যবহার করা হতে পারে"},
    {"bs", "Bosnian", "Zdravo, evo nekih imena i riječi koje bi se mogle koristiti"},
    {"br", "Breton", "Demat, setu un nebeud anvioù ha gerioù a c'hallfe bezañ implijet"},
    {"bg", "Bulgarian", "Здравейте, ето някои имена и думи, които може да се използват"},
    {"yue", "Cantonese", "你好，呢度有一啲可能會用到嘅名同詞語"},
    {"ca", "Catalan", "Hola, aquí hi ha alguns noms i paraules que es podrien utilitzar"},
    {"hr", "Croatian", "Bok, evo nekih imena i riječi koje bi se mogle koristiti"},
    {"et", "Estonian", "Tere, siin on mõned nimed ja sõnad, mida võidakse kasutada"},
    {"fo", "Faroese", "Hey, her eru nøkur nøvn og orð, sum kunnu verða brúkt"},
    {"fi", "Finnish", "Hei, tässä on joitakin nimiä ja sanoja, joita saatetaan käyttää"},
    {"gl", "Galician", "Ola, aquí tes algúns nomes e palabras que se poderían usar"},
    {"ka", "Georgian", "გამარჯობა, აქ არის რამდენიმე სახელი და სიტყვა, რომლებიც შეიძლება გამოიყენონ"},
    {"gu", "Gujarati", "નમસ્તે, અહીં કેટલાક નામો અને શબ્દો છે જેનો ઉપયોગ થઈ શકે છે"},
    {"ht", "Haitian", "Bonjou, men kèk non ak mo ki ka itilize"},
    {"ha", "Hausa", "Sannu, ga wasu sunaye da kalmomi da za a iya amfani da su"},
    {"haw", "Hawaiian", "Aloha, eia kekahi mau inoa a me nā huaʻōlelo e hoʻohana ʻia paha"},
    {"he", "Hebrew", "שלום, הנה כמה שמות ומילים שעשויים לשמש"},
    {"hu", "Hungarian", "Szia, íme néhány név és szó, amelyek előfordulhatnak"},
    {"is", "Icelandic", "Hæ, hér eru nokkur nöfn og orð sem gætu verið notuð"},
    {"jw", "Javanese", "Halo, iki sawetara jeneng lan tembung sing bisa digunakake"},
    {"kn", "Kannada", "ನಮಸ್ಕಾರ, ಬಳಸಬಹುದಾದ ಕೆಲವು ಹೆಸರುಗಳು ಮತ್ತು ಪದಗಳು ಇಲ್ಲಿವೆ"},
    {"kk", "Kazakh", "Сәлем, міне қолданылуы мүмкін кейбір есімдер мен сөздер"},
    {"km", "Khmer", "សួស្តី នេះគឺជាឈ្មោះ និងពាក្យមួយចំនួនដែលអាចត្រូវបានប្រើ"},
    {"lo", "Lao", "ສະບາຍດີ, ນີ້ແມ່ນບາງຊື່ ແລະ ຄຳສັບທີ່ອາດຈະຖືກນຳໃຊ້"},
    {"la", "Latin", "Salve, hic sunt nonnulla nomina et verba quae adhiberi possunt"},
    {"lv", "Latvian", "Sveiki, šeit ir daži vārdi un nosaukumi, kas varētu tikt izmantoti"},
    {"ln", "Lingala", "Mbote, tala bankombo mpe maloba oyo ekoki kosalelama"},
    {"lt", "Lithuanian", "Labas, štai keletas vardų ir žodžių, kurie gali būti vartojami"},
    {"lb", "Luxembourgish", "Moien, hei sinn e puer Nimm a Wierder, déi benotzt kéinte ginn"},
    {"mk", "Macedonian", "Здраво, еве неколку имиња и зборови што може да се користат"},
    {"mg", "Malagasy", "Salama, ireto misy anarana sy teny vitsivitsy mety hampiasaina"},
    {"ms", "Malay", "Hai, berikut ialah beberapa nama dan perkataan yang mungkin digunakan"},
    {"ml", "Malayalam", "നമസ്കാരം, ഉപയോഗിച്ചേക്കാവുന്ന ചില പേരുകളും വാക്കുകളും ഇതാ"},
    {"mt", "Maltese", "Bongu, hawn huma xi ismijiet u kliem li jistgħu jintużaw"},
    {"mi", "Maori", "Kia ora, anei ētahi ingoa me ētahi kupu ka whakamahia pea"},
    {"mr", "Marathi", "नमस्कार, येथे काही नावे आणि शब्द आहेत जे वापरले जाऊ शकतात"},
    {"mn", "Mongolian", "Сайн байна уу, энд ашиглагдаж болох зарим нэр, үгс байна"},
    {"my", "Myanmar", "မင်္ဂလာပါ၊ အသုံးပြုနိုင်သည့် အမည်များနှင့် စကားလုံးအချို့ ဤတွင်ရှိပါသည်"},
    {"ne", "Nepali", "नमस्ते, यहाँ प्रयोग हुन सक्ने केही नाम र शब्दहरू छन्"},
    {"nn", "Nynorsk", "Hei, her er nokre namn og ord som kan brukast"},
    {"oc", "Occitan", "Adieu, vaquí qualques noms e mots que se poirián utilizar"},
    {"ps", "Pashto", "سلام، دلته ځینې نومونه او کلمې دي چې کېدای شي وکارول شي"},
    {"fa", "Persian", "سلام، در اینجا چند نام و کلمه هست که ممکن است استفاده شوند"},
    {"pa", "Punjabi", "ਸਤ ਸ੍ਰੀ ਅਕਾਲ, ਇੱਥੇ ਕੁਝ ਨਾਮ ਅਤੇ ਸ਼ਬਦ ਹਨ ਜੋ ਵਰਤੇ ਜਾ ਸਕਦੇ ਹਨ"},
    {"ro", "Romanian", "Salut, iată câteva nume și cuvinte care ar putea fi folosite"},
    {"sa", "Sanskrit", "नमस्ते, अत्र कानिचन नामानि शब्दाः च सन्ति ये प्रयुज्येरन्"},
    {"sr", "Serbian", "Здраво, ево неких имена и речи које би се могле користити"},
    {"sn", "Shona", "Mhoro, heano mamwe mazita nemashoko angashandiswa"},
    {"sd", "Sindhi", "سلام، هتي ڪجهه نالا ۽ لفظ آهن جيڪي استعمال ٿي سگهن ٿا"},
    {"si", "Sinhala", "ආයුබෝවන්, භාවිතා කළ හැකි නම් සහ වචන කිහිපයක් මෙන්න"},
    {"sk", "Slovak", "Ahoj, tu sú niektoré mená a slová, ktoré by sa mohli použiť"},
    {"sl", "Slovenian", "Živjo, tukaj je nekaj imen in besed, ki bi se lahko uporabljale"},
    {"so", "Somali", "Salaan, waa kuwan magacyo iyo erayo la isticmaali karo"},
    {"su", "Sundanese", "Halo, ieu sababaraha ngaran jeung kecap anu bisa dipaké"},
    {"sw", "Swahili", "Habari, haya ni baadhi ya majina na maneno yanayoweza kutumika"},
    {"tl", "Tagalog", "Kumusta, narito ang ilang pangalan at salita na maaaring gamitin"},
    {"tg", "Tajik", "Салом, инҳо баъзе номҳо ва калимаҳое ҳастанд, ки метавонанд истифода шаванд"},
    {"ta", "Tamil", "வணக்கம், பயன்படுத்தப்படக்கூடிய சில பெயர்கள் மற்றும் சொற்கள் இங்கே"},
    {"tt", "Tatar", "Сәлам, менә кулланылырга мөмкин булган кайбер исемнәр һәм сүзләр"},
    {"te", "Telugu", "నమస్కారం, ఉపయోగించబడే కొన్ని పేర్లు మరియు పదాలు ఇక్కడ ఉన్నాయి"},
    {"th", "Thai", "สวัสดี นี่คือชื่อและคำบางคำที่อาจถูกใช้"},
    {"bo", "Tibetan", "བཀྲ་ཤིས་བདེ་ལེགས། འདིར་བེད་སྤྱོད་བྱེད་སྲིད་པའི་མིང་དང་ཚིག་འགའ་ཡོད།"},
    {"tk", "Turkmen", "Salam, ine ulanylyp bilinjek käbir atlar we sözler"},
    {"ur", "Urdu", "ہیلو، یہاں کچھ نام اور الفاظ ہیں جو استعمال ہو سکتے ہیں"},
    {"uz", "Uzbek", "Salom, mana ishlatilishi mumkin bo'lgan ba'zi ismlar va so'zlar"},
    {"vi", "Vietnamese", "Xin chào, đây là một số tên và từ có thể được sử dụng"},
    {"cy", "Welsh", "Helo, dyma rai enwau a geiriau a allai gael eu defnyddio"},
    {"yi", "Yiddish", "שלום, דאָ זענען עטלעכע נעמען און ווערטער וואָס קענען ווערן גענוצט"},
    {"yo", "Yoruba", "Bawo, eyi ni diẹ ninu awọn orukọ ati ọrọ ti o le ṣee lo"},
};

// The id and name are read as Latin-1 and only the vocabulary as UTF-8. A name with an accented
// letter, written in this UTF-8 source, would come out garbled unless its conversion were changed
// too.
Language fromRow(const Row& row)
{
    return Language{QString::fromLatin1(row.id), QString::fromLatin1(row.name), QString::fromUtf8(row.vocabulary)};
}

// Builds a list in the order of `codes`, not in table order, so an engine's picker order is set by
// its code list. The table is searched first and `extra` only for codes it lacks, which means an
// extra entry cannot override a row with the same id. A code found in neither is skipped without
// an error, so a typing mistake shows up only as a missing language.
QList<Language> byCodes(std::initializer_list<const char*> codes, const QList<Language>& extra = {})
{
    QList<Language> list;
    for (const char* code : codes) {
        const QString id = QString::fromLatin1(code);
        bool found = false;
        for (const Language& language : Language::all()) {
            if (language.id == id) {
                list.append(language);
                found = true;
                break;
            }
        }
        // For example, "nl" is taken from the table, while "nl-BE" has no row there and comes from
        // the extra entries of deepgramNovaLanguages().
        if (!found) {
            for (const Language& language : extra) {
                if (language.id == id)
                    list.append(language);
            }
        }
    }
    return list;
}

} // namespace

// Converts the rows on the first call and returns the same list afterwards. C++ runs the
// initialiser of a local static once even when threads race for it, and after that the list is
// only read, so no lock is needed.
const QList<Language>& Language::all()
{
    static const QList<Language> kAll = [] {
        QList<Language> list;
        for (const Row& row : kRows)
            list.append(fromRow(row));
        return list;
    }();
    return kAll;
}

// Compares codes exactly, case included, so "EN" or "en-GB" is not found as such. The fallback is
// simply the first entry, so the English row must stay at the top of the table, even if the order
// of the pickers is changed.
Language Language::find(const QString& code)
{
    for (const Language& language : all()) {
        if (language.id == code)
            return language;
    }
    return all().first();
}

// Asks ICU for the language's name in the interface language and falls back to the English name
// whenever that gives nothing usable. The two entries that are no real language, "auto" and
// "multi", are handled first through the installed translators, because ICU has no names for them.
QString Language::localizedName(const QString& interfaceLanguage) const
{
    if (interfaceLanguage.isEmpty() || interfaceLanguage == QLatin1String("en"))
        return name;
    if (id == QLatin1String("auto"))
        return QCoreApplication::translate("Language", "Automatic");
    if (id == QLatin1String("multi"))
        return QCoreApplication::translate("Language", "Spanish & English");
    // Two ids are not the standard tags for what they mean, so they are swapped for this lookup
    // only; the id itself stays as stored. GB is the ISO region code for the United Kingdom, and
    // zh-Hant asks for the name of the script instead of the one for the Taiwan region.
    QString identifier = id;
    if (identifier == QLatin1String("zh-TW"))
        identifier = QStringLiteral("zh-Hant");
    else if (identifier == QLatin1String("en-UK"))
        identifier = QStringLiteral("en-GB");
    // ICU functions do nothing when handed a status that already reports a failure. With one
    // status for each tag, both are parsed independently, and a failure of either one leads to the
    // English name.
    UErrorCode languageStatus = U_ZERO_ERROR;
    UErrorCode displayStatus = U_ZERO_ERROR;
    const icu::Locale language = icu::Locale::forLanguageTag(identifier.toStdString(), languageStatus);
    const icu::Locale display = icu::Locale::forLanguageTag(interfaceLanguage.toStdString(), displayStatus);
    if (U_FAILURE(languageStatus) || U_FAILURE(displayStatus))
        return name;
    icu::UnicodeString shown;
    language.getDisplayName(display, shown);
    // ICU echoes the bare code when it has no name for it.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(shown.getBuffer()), shown.length());
    // The echo may be spelled with underscores, as ICU writes its locale names, so both forms are
    // compared: for zh-Hant, the texts "zh-Hant" and "zh_Hant" both count as no name.
    if (text.isEmpty() || text == identifier || text == QString(identifier).replace(QLatin1Char('-'), QLatin1Char('_')))
        return name;
    return text;
}

// For "en" with the words Ann and Bob, the result ends in "that might be used Ann, Bob." The
// sentence comes from find(), so a code without a row in the table gets the English one. The words
// are joined as they are, without trimming or removal of duplicates.
QString Language::vocabularyHint(const QString& code, const QStringList& words)
{
    return find(code).vocabularyString + QLatin1Char(' ') + words.join(QStringLiteral(", ")) + QLatin1Char('.');
}

// Translates a system identifier into ids of this table, best candidate first. Underscores and
// hyphens are treated alike and the language part is lower-cased, so "pt_BR" and "PT-br" both give
// pt. Apart from Chinese, script and region are dropped. A code that the table lacks is still
// returned, so callers must look it up; an empty identifier gives an empty list.
QStringList Language::candidateCodes(const QString& identifier)
{
    const QStringList parts = QString(identifier).replace(QLatin1Char('_'), QLatin1Char('-')).split(QLatin1Char('-'));
    const QString code = parts.value(0).toLower();
    if (code.isEmpty())
        return {};
    if (code == QLatin1String("zh")) {
        QString script;
        QString region;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            // Subtags are told apart by length: four characters are a script, two or three a
            // region. The first of each kind counts, and a script is accepted only ahead of the
            // region, which is the order language tags use. "zh-Hant-HK" thus gives script Hant
            // and region HK.
            const QString& part = parts[i];
            if (part.size() == 4 && script.isEmpty() && region.isEmpty())
                script = part;
            else if ((part.size() == 2 || part.size() == 3) && region.isEmpty())
                region = part.toUpper();
        }
        const QStringList traditional{QStringLiteral("zh-TW"), QStringLiteral("zh")};
        // An explicit script outranks the region: "zh-Hans-TW" gives only zh, although TW alone
        // would give zh-TW. Without a script, the regions that write traditional characters
        // decide, so "zh_HK" gives zh-TW, then zh. The plain zh at the end serves lists that have
        // no zh-TW.
        if (!script.isEmpty())
            return script.compare(QLatin1String("Hant"), Qt::CaseInsensitive) == 0 ? traditional
                                                                                   : QStringList{QStringLiteral("zh")};
        if (region == QLatin1String("TW") || region == QLatin1String("HK") || region == QLatin1String("MO"))
            return traditional;
        return {QStringLiteral("zh")};
    }
    // The codes below differ between system identifiers and this table: Bokmål is listed as no,
    // Filipino as tl and Javanese as jw. Nynorsk has its own row, but falls back to no for engines
    // that do not offer it.
    if (code == QLatin1String("nb"))
        return {QStringLiteral("no")};
    if (code == QLatin1String("nn"))
        return {QStringLiteral("nn"), QStringLiteral("no")};
    if (code == QLatin1String("fil"))
        return {QStringLiteral("tl")};
    if (code == QLatin1String("jv"))
        return {QStringLiteral("jw")};
    return {code};
}

// The user's order counts more than the closeness of a match: all candidates of the first
// identifier are tried before the second is looked at. With the Cohere list, "zh-Hant-HK" followed
// by "en-US" gives zh, because zh-TW is not offered but zh is.
Language Language::bestMatch(const QStringList& preferred, const QList<Language>& available)
{
    // The pointer refers into `available` and is used only within this call; the entry is copied
    // on return, so the result does not depend on the caller's list staying alive.
    auto offered = [&](const QString& id) -> const Language* {
        for (const Language& language : available) {
            if (language.id == id)
                return &language;
        }
        return nullptr;
    };
    for (const QString& identifier : preferred) {
        for (const QString& code : candidateCodes(identifier)) {
            if (const Language* hit = offered(code))
                return *hit;
        }
    }
    // Reached when none of the preferred languages is offered. A list with "auto" lets the engine
    // detect the language; the Deepgram and argmax lists have no such entry, so they end at "en".
    if (const Language* hit = offered(QStringLiteral("auto")))
        return *hit;
    if (const Language* hit = offered(QStringLiteral("en")))
        return *hit;
    return available.isEmpty() ? all().first() : available.first();
}

// Three entries, nl-BE, multi and de-CH, have no row in the table, so their names and sentences
// are defined here. They must stay in both places, the codes and the extras: a code without its
// extra entry is dropped, and an extra without its code is never used.
const QList<Language>& Language::deepgramNovaLanguages()
{
    static const QList<Language> kList =
        byCodes({"en", "en-UK", "de", "cs", "da", "nl",    "nl-BE", "fr", "el", "hi", "id",    "it",   "ja",
                 "ko", "no",    "pl", "pt", "ru", "es",    "sv",    "tr", "uk", "bg", "ca",    "et",   "fi",
                 "hu", "lv",    "lt", "ms", "zh", "zh-TW", "ro",    "sk", "th", "vi", "multi", "de-CH"},
                {Language{QStringLiteral("nl-BE"), QStringLiteral("Flemish"),
                          QStringLiteral("Hoi, hier zijn enkele namen en woorden in het Vlaams")},
                 Language{QStringLiteral("multi"), QStringLiteral("Spanish & English"),
                          QStringLiteral("Hola and hey, here are some names and words in both s")},
                 Language{QStringLiteral("de-CH"), QStringLiteral("German (Swiss)"),
                          QString::fromUtf8("Grüezi, hier sind einige Namen und Wörter im Schweizerdeutsch")}});
    return kList;
}

// Picks only from the table, so a new code here needs a row there first. The order of the codes is
// the order of the resulting list.
const QList<Language>& Language::argmaxEngineLanguages()
{
    static const QList<Language> kList =
        byCodes({"en", "de", "es", "fr", "nl", "it", "da", "et", "fi", "el", "hu", "lv", "lt",
                 "mt", "pl", "pt", "ro", "sk", "sl", "sv", "ru", "uk", "bg", "hr", "cs"});
    return kList;
}

// The only engine list here that contains "auto". Since bestMatch() looks that entry up by id, its
// place at the front affects the display order, not the choice.
const QList<Language>& Language::cohereLanguages()
{
    static const QList<Language> kList =
        byCodes({"auto", "en", "en-UK", "fr", "de", "it", "es", "pt", "el", "nl", "pl", "zh", "ja", "ko", "vi", "ar"});
    return kList;
}

} // namespace velm
