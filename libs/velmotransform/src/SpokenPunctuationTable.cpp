// Punctuation and layout commands spoken aloud, language by language: each mark
// followed by the phrases that yield it.
#include "SpokenPunctuationTable.h"

#include <array>
#include <span>

namespace velmotransform {

namespace {

// The rows are constant data, so the compiler lays them out as static arrays
// instead of generating code for each string; the map is filled from them once.
struct MarkRow {
    // Holds the text a phrase yields, which need not be one character: "..." is three, "\n\n" is
    // two, and the Chinese ellipsis row has U+2026 twice. A single mark such as the em dash also
    // takes several bytes in UTF-8, so size() is not a character count. The value follows the
    // language's own writing: a sentence ends with "." in the English rows, U+3002 in the Japanese
    // and the danda in the Hindi, and the Greek rows give ";" for the spoken question mark and
    // have no "?" row.
    std::string_view mark;
    // Six is the size of the largest row, the English double quote, which fills every slot. A
    // seventh phrase in a row does not compile until this number is raised, and raising it widens
    // every row of every language. Slots left out of a row are value-initialised to empty views,
    // which spokenPunctuationTable() drops. Phrases are written in lower case with their accents,
    // as in "interrogación", so spoken text has to be in the same form for an exact comparison to
    // succeed.
    std::array<std::string_view, 6> phrases; // unused slots stay empty
};

// Ties one language code to its rows. Languages stay apart because the same phrase can name
// different marks: "тире" yields the em dash in the Russian and Ukrainian rows but the hyphen in
// the Bulgarian ones, so one merged phrase list could not answer both.
struct LanguageRows {
    // Becomes the map key exactly as written, so it has to be the bare lower-case code a caller
    // looks up. Norwegian is filed under "no" alone, and a lookup of "nb", "EN" or "pt-BR" finds
    // nothing unless the caller reduces it to the listed form first.
    std::string_view code;
    // Points at one of the row arrays above without owning or copying it. The length comes from
    // the array's type, so languages can have different numbers of rows (31 for English, 11 for
    // Hindi), and adding a row needs no count to be updated elsewhere. The array must have static
    // storage for this view to be a constant, which the namespace-scope arrays do.
    std::span<const MarkRow> rows;
};

// English
constexpr MarkRow kEnRows[] = {
    {".", {"period", "full stop"}},
    {",", {"comma"}},
    {"?", {"question mark"}},
    {"!", {"exclamation point", "exclamation mark"}},
    {":", {"colon"}},
    {";", {"semicolon"}},
    {"\"", {"open quote", "open quotes", "close quote", "close quotes", "quote", "end quote"}},
    {"'", {"single quote", "apostrophe"}},
    {"(", {"open paren", "open parenthesis", "left paren"}},
    {")", {"close paren", "close parenthesis", "right paren"}},
    {"[", {"open bracket", "left bracket"}},
    {"]", {"close bracket", "right bracket"}},
    {"{", {"open brace", "left brace"}},
    {"}", {"close brace", "right brace"}},
    {"-", {"hyphen", "dash"}},
    {"\u2014", {"em dash", "long dash"}},
    {"...", {"ellipsis", "dot dot dot"}},
    {"/", {"slash", "forward slash"}},
    {"\\", {"backslash"}},
    {"@", {"at sign", "at symbol"}},
    {"#", {"hashtag", "hash", "pound sign"}},
    {"&", {"ampersand", "and sign"}},
    {"*", {"asterisk", "star"}},
    {"%", {"percent", "percent sign"}},
    {"$", {"dollar sign"}},
    {"=", {"equals", "equals sign"}},
    {"+", {"plus", "plus sign"}},
    {"_", {"underscore"}},
    {"\n", {"new line", "newline"}},
    {"\n\n", {"new paragraph", "paragraph"}},
    {"\t", {"tab"}},
};

// Spanish
constexpr MarkRow kEsRows[] = {
    {".", {"punto"}},
    {",", {"coma"}},
    {"?", {"signo de interrogación", "interrogación", "cierre de interrogación"}},
    {"!", {"signo de exclamación", "exclamación", "cierre de exclamación"}},
    {"\u00BF", {"abre interrogación"}},
    {"\u00A1", {"abre exclamación"}},
    {":", {"dos puntos"}},
    {";", {"punto y coma"}},
    {"\"", {"abrir comillas", "cerrar comillas", "comillas"}},
    {"(", {"abrir paréntesis"}},
    {")", {"cerrar paréntesis"}},
    {"-", {"guion"}},
    {"\u2014", {"guion largo"}},
    {"...", {"puntos suspensivos"}},
    {"/", {"barra"}},
    {"@", {"arroba"}},
    {"\n", {"nueva línea"}},
    {"\n\n", {"nuevo párrafo"}},
};

// French
constexpr MarkRow kFrRows[] = {
    {".", {"point"}},
    {",", {"virgule"}},
    {"?", {"point d'interrogation"}},
    {"!", {"point d'exclamation"}},
    {":", {"deux points"}},
    {";", {"point-virgule"}},
    {"\u00AB", {"ouvrir les guillemets"}},
    {"\u00BB", {"fermer les guillemets"}},
    {"\"", {"guillemets"}},
    {"(", {"ouvrir parenthèse"}},
    {")", {"fermer parenthèse"}},
    {"-", {"tiret"}},
    {"\u2014", {"tiret long"}},
    {"...", {"points de suspension"}},
    {"/", {"barre oblique"}},
    {"@", {"arobase"}},
    {"\n", {"nouvelle ligne"}},
    {"\n\n", {"nouveau paragraphe"}},
};

// German
constexpr MarkRow kDeRows[] = {
    {".", {"punkt"}},
    {",", {"komma"}},
    {"?", {"fragezeichen"}},
    {"!", {"ausrufezeichen"}},
    {":", {"doppelpunkt"}},
    {";", {"semikolon", "strichpunkt"}},
    {"\"", {"anführungszeichen", "gänsefüßchen", "anführungszeichen auf", "anführungszeichen zu"}},
    {"(", {"klammer auf"}},
    {")", {"klammer zu"}},
    {"-", {"bindestrich"}},
    {"\u2014", {"gedankenstrich"}},
    {"...", {"auslassungspunkte", "drei punkte"}},
    {"/", {"schrägstrich"}},
    {"@", {"at-zeichen", "klammeraffe"}},
    {"\n", {"neue zeile"}},
    {"\n\n", {"neuer absatz"}},
};

// Italian
constexpr MarkRow kItRows[] = {
    {".", {"punto"}},
    {",", {"virgola"}},
    {"?", {"punto interrogativo"}},
    {"!", {"punto esclamativo"}},
    {":", {"due punti"}},
    {";", {"punto e virgola"}},
    {"\"", {"apri virgolette", "chiudi virgolette", "virgolette"}},
    {"(", {"apri parentesi"}},
    {")", {"chiudi parentesi"}},
    {"-", {"trattino"}},
    {"\u2014", {"trattino lungo"}},
    {"...", {"puntini di sospensione", "tre puntini"}},
    {"/", {"barra"}},
    {"@", {"chiocciola"}},
    {"\n", {"a capo"}},
    {"\n\n", {"nuovo paragrafo"}},
};

// Portuguese
constexpr MarkRow kPtRows[] = {
    {".", {"ponto", "ponto final"}},
    {",", {"vírgula"}},
    {"?", {"ponto de interrogação", "interrogação"}},
    {"!", {"ponto de exclamação", "exclamação"}},
    {":", {"dois pontos"}},
    {";", {"ponto e vírgula"}},
    {"\"", {"abrir aspas", "fechar aspas", "aspas"}},
    {"(", {"abrir parênteses"}},
    {")", {"fechar parênteses"}},
    {"-", {"hífen"}},
    {"\u2014", {"travessão"}},
    {"...", {"reticências", "três pontos"}},
    {"/", {"barra"}},
    {"@", {"arroba"}},
    {"\n", {"nova linha"}},
    {"\n\n", {"novo parágrafo"}},
};

// Dutch
constexpr MarkRow kNlRows[] = {
    {".", {"punt"}},
    {",", {"komma"}},
    {"?", {"vraagteken"}},
    {"!", {"uitroepteken"}},
    {":", {"dubbele punt"}},
    {";", {"puntkomma"}},
    {"\"", {"aanhalingsteken openen", "aanhalingsteken sluiten", "aanhalingstekens"}},
    {"(", {"haakje openen"}},
    {")", {"haakje sluiten"}},
    {"-", {"koppelteken"}},
    {"\u2014", {"gedachtestreepje"}},
    {"...", {"beletselteken", "drie puntjes"}},
    {"/", {"schuine streep"}},
    {"@", {"apenstaartje"}},
    {"\n", {"nieuwe regel"}},
    {"\n\n", {"nieuwe alinea"}},
};

// Japanese
constexpr MarkRow kJaRows[] = {
    {"\u3002", {"まる", "句点"}},
    {"\u3001", {"てん", "読点"}},
    {"\uFF1F", {"はてな", "疑問符"}},
    {"\uFF01", {"びっくり", "感嘆符"}},
    {"\uFF1A", {"コロン"}},
    {"\uFF1B", {"セミコロン"}},
    {"\u300C", {"かぎかっこ"}},
    {"\u300D", {"かぎかっことじ"}},
    {"\uFF08", {"かっこ"}},
    {"\uFF09", {"かっことじ"}},
    {"\n", {"改行"}},
    {"\n\n", {"新しい段落"}},
};

// Chinese
constexpr MarkRow kZhRows[] = {
    {"\u3002", {"句号"}},   {"\uFF0C", {"逗号"}},           {"\uFF1F", {"问号"}},   {"\uFF01", {"感叹号"}},
    {"\uFF1A", {"冒号"}},   {"\uFF1B", {"分号"}},           {"\"", {"引号"}},       {"\u201C", {"左引号"}},
    {"\u201D", {"右引号"}}, {"\uFF08", {"括号", "左括号"}}, {"\uFF09", {"右括号"}}, {"\u2026\u2026", {"省略号"}},
    {"\n", {"换行"}},       {"\n\n", {"新段落"}},
};

// Korean
constexpr MarkRow kKoRows[] = {
    {".", {"마침표"}},
    {",", {"쉼표"}},
    {"?", {"물음표"}},
    {"!", {"느낌표"}},
    {":", {"쌍점"}},
    {";", {"쌍반점"}},
    {"\"", {"따옴표", "큰따옴표"}},
    {"(", {"괄호", "괄호열기"}},
    {")", {"괄호닫기"}},
    {"...", {"줄임표"}},
    {"\n", {"줄바꿈"}},
    {"\n\n", {"새단락"}},
};

// Russian
constexpr MarkRow kRuRows[] = {
    {".", {"точка"}},
    {",", {"запятая"}},
    {"?", {"вопросительный знак"}},
    {"!", {"восклицательный знак"}},
    {":", {"двоеточие"}},
    {";", {"точка с запятой"}},
    {"\"", {"открыть кавычки", "закрыть кавычки", "кавычки"}},
    {"(", {"открыть скобку"}},
    {")", {"закрыть скобку"}},
    {"-", {"дефис"}},
    {"\u2014", {"тире"}},
    {"...", {"многоточие"}},
    {"\n", {"новая строка"}},
    {"\n\n", {"новый абзац"}},
};

// Polish
constexpr MarkRow kPlRows[] = {
    {".", {"kropka"}},
    {",", {"przecinek"}},
    {"?", {"znak zapytania"}},
    {"!", {"wykrzyknik"}},
    {":", {"dwukropek"}},
    {";", {"średnik"}},
    {"\"", {"otwórz cudzysłów", "zamknij cudzysłów", "cudzysłów"}},
    {"(", {"otwórz nawias"}},
    {")", {"zamknij nawias"}},
    {"-", {"myślnik"}},
    {"\u2014", {"pauza"}},
    {"...", {"wielokropek"}},
    {"\n", {"nowa linia"}},
    {"\n\n", {"nowy akapit"}},
};

// Swedish
constexpr MarkRow kSvRows[] = {
    {".", {"punkt"}},
    {",", {"komma"}},
    {"?", {"frågetecken"}},
    {"!", {"utropstecken"}},
    {":", {"kolon"}},
    {";", {"semikolon"}},
    {"\"", {"citattecken", "öppna citattecken", "stäng citattecken"}},
    {"(", {"parentes", "vänsterparentes"}},
    {")", {"högerparentes"}},
    {"-", {"bindestreck"}},
    {"\u2014", {"tankstreck"}},
    {"...", {"tre punkter"}},
    {"/", {"snedstreck"}},
    {"@", {"snabel-a"}},
    {"\n", {"ny rad"}},
    {"\n\n", {"nytt stycke"}},
};

// Turkish
constexpr MarkRow kTrRows[] = {
    {".", {"nokta"}},
    {",", {"virgül"}},
    {"?", {"soru işareti"}},
    {"!", {"ünlem"}},
    {":", {"iki nokta"}},
    {";", {"noktalı virgül"}},
    {"\"", {"tırnak aç", "tırnak kapat", "tırnak"}},
    {"(", {"parantez aç"}},
    {")", {"parantez kapat"}},
    {"-", {"tire"}},
    {"\u2014", {"uzun tire"}},
    {"...", {"üç nokta"}},
    {"/", {"eğik çizgi"}},
    {"@", {"et işareti"}},
    {"\n", {"yeni satır"}},
    {"\n\n", {"yeni paragraf"}},
};

// Arabic
constexpr MarkRow kArRows[] = {
    {".", {"نقطة"}},
    {"،", {"فاصلة"}},
    {"؟", {"علامة استفهام"}},
    {"!", {"علامة تعجب"}},
    {":", {"نقطتان"}},
    {"؛", {"فاصلة منقوطة"}},
    {"\"", {"فتح تنصيص", "غلق تنصيص"}},
    {"(", {"فتح قوس"}},
    {")", {"غلق قوس"}},
    {"-", {"شرطة"}},
    {"...", {"ثلاث نقاط"}},
    {"\n", {"سطر جديد"}},
    {"\n\n", {"فقرة جديدة"}},
};

// Hindi
constexpr MarkRow kHiRows[] = {
    {"।", {"पूर्णविराम"}},    {",", {"अल्पविराम"}}, {"?", {"प्रश्नचिह्न"}},     {"!", {"विस्मयादिबोधक"}},
    {":", {"कोलन"}},        {";", {"अर्धविराम"}}, {"\"", {"उद्धरण चिह्न"}},  {"(", {"कोष्ठक खोलें"}},
    {")", {"कोष्ठक बंद करें"}}, {"\n", {"नई पंक्ति"}}, {"\n\n", {"नया अनुच्छेद"}},
};

// Danish
constexpr MarkRow kDaRows[] = {
    {".", {"punktum"}},
    {",", {"komma"}},
    {"?", {"spørgsmålstegn"}},
    {"!", {"udråbstegn"}},
    {":", {"kolon"}},
    {";", {"semikolon"}},
    {"\"", {"anførselstegn", "citationstegn"}},
    {"(", {"parentes start"}},
    {")", {"parentes slut"}},
    {"-", {"bindestreg"}},
    {"\u2014", {"tankestreg"}},
    {"...", {"tre prikker"}},
    {"/", {"skråstreg"}},
    {"@", {"snabel-a"}},
    {"\n", {"ny linje"}},
    {"\n\n", {"nyt afsnit"}},
};

// Norwegian
constexpr MarkRow kNoRows[] = {
    {".", {"punktum"}},
    {",", {"komma"}},
    {"?", {"spørsmålstegn"}},
    {"!", {"utropstegn"}},
    {":", {"kolon"}},
    {";", {"semikolon"}},
    {"\"", {"anførselstegn", "sitattegn"}},
    {"(", {"parentes start"}},
    {")", {"parentes slutt"}},
    {"-", {"bindestrek"}},
    {"\u2014", {"tankestrek"}},
    {"...", {"tre punktum"}},
    {"/", {"skråstrek"}},
    {"@", {"krøllalfa"}},
    {"\n", {"ny linje"}},
    {"\n\n", {"nytt avsnitt"}},
};

// Finnish
constexpr MarkRow kFiRows[] = {
    {".", {"piste"}},
    {",", {"pilkku"}},
    {"?", {"kysymysmerkki"}},
    {"!", {"huutomerkki"}},
    {":", {"kaksoispiste"}},
    {";", {"puolipiste"}},
    {"\"", {"lainausmerkki", "lainausmerkit"}},
    {"(", {"sulku auki"}},
    {")", {"sulku kiinni"}},
    {"-", {"yhdysmerkki"}},
    {"\u2014", {"ajatusviiva"}},
    {"...", {"kolme pistettä"}},
    {"/", {"kauttaviiva"}},
    {"@", {"ät-merkki"}},
    {"\n", {"uusi rivi"}},
    {"\n\n", {"uusi kappale"}},
};

// Czech
constexpr MarkRow kCsRows[] = {
    {".", {"tečka"}},
    {",", {"čárka"}},
    {"?", {"otazník"}},
    {"!", {"vykřičník"}},
    {":", {"dvojtečka"}},
    {";", {"středník"}},
    {"\"", {"uvozovky", "začátek uvozovek", "konec uvozovek"}},
    {"(", {"závorka", "levá závorka"}},
    {")", {"pravá závorka"}},
    {"-", {"pomlčka"}},
    {"\u2014", {"dlouhá pomlčka"}},
    {"...", {"tři tečky"}},
    {"/", {"lomítko"}},
    {"@", {"zavináč"}},
    {"\n", {"nový řádek"}},
    {"\n\n", {"nový odstavec"}},
};

// Greek
constexpr MarkRow kElRows[] = {
    {".", {"τελεία"}},
    {",", {"κόμμα"}},
    {";", {"ερωτηματικό", "άνω τελεία"}},
    {"!", {"θαυμαστικό"}},
    {":", {"άνω κάτω τελεία"}},
    {"\"", {"εισαγωγικά", "άνοιγμα εισαγωγικών", "κλείσιμο εισαγωγικών"}},
    {"(", {"παρένθεση", "άνοιγμα παρένθεσης"}},
    {")", {"κλείσιμο παρένθεσης"}},
    {"-", {"παύλα"}},
    {"\u2014", {"μεγάλη παύλα"}},
    {"...", {"αποσιωπητικά"}},
    {"/", {"κάθετος"}},
    {"@", {"παπάκι"}},
    {"\n", {"νέα γραμμή"}},
    {"\n\n", {"νέα παράγραφος"}},
};

// Hungarian
constexpr MarkRow kHuRows[] = {
    {".", {"pont"}},
    {",", {"vessző"}},
    {"?", {"kérdőjel"}},
    {"!", {"felkiáltójel"}},
    {":", {"kettőspont"}},
    {";", {"pontosvessző"}},
    {"\"", {"idézőjel", "macskaköröm"}},
    {"(", {"zárójel", "zárójel nyit"}},
    {")", {"zárójel zár"}},
    {"-", {"kötőjel"}},
    {"\u2014", {"gondolatjel"}},
    {"...", {"három pont"}},
    {"/", {"perjel"}},
    {"@", {"kukac"}},
    {"\n", {"új sor"}},
    {"\n\n", {"új bekezdés"}},
};

// Romanian
constexpr MarkRow kRoRows[] = {
    {".", {"punct"}},
    {",", {"virgulă"}},
    {"?", {"semnul întrebării"}},
    {"!", {"semnul exclamării"}},
    {":", {"două puncte"}},
    {";", {"punct și virgulă"}},
    {"\"", {"ghilimele", "deschide ghilimele", "închide ghilimele"}},
    {"(", {"paranteză", "deschide paranteză"}},
    {")", {"închide paranteză"}},
    {"-", {"cratimă"}},
    {"\u2014", {"linie de dialog"}},
    {"...", {"puncte de suspensie"}},
    {"/", {"bară oblică"}},
    {"@", {"coadă de maimuță"}},
    {"\n", {"rând nou"}},
    {"\n\n", {"paragraf nou"}},
};

// Ukrainian
constexpr MarkRow kUkRows[] = {
    {".", {"крапка"}},
    {",", {"кома"}},
    {"?", {"знак питання"}},
    {"!", {"знак оклику"}},
    {":", {"двокрапка"}},
    {";", {"крапка з комою"}},
    {"\"", {"лапки", "відкрити лапки", "закрити лапки"}},
    {"(", {"дужка", "відкрити дужку"}},
    {")", {"закрити дужку"}},
    {"-", {"дефіс"}},
    {"\u2014", {"тире"}},
    {"...", {"три крапки"}},
    {"/", {"скісна риска"}},
    {"@", {"равлик"}},
    {"\n", {"новий рядок"}},
    {"\n\n", {"новий абзац"}},
};

// Indonesian
constexpr MarkRow kIdRows[] = {
    {".", {"titik"}},
    {",", {"koma"}},
    {"?", {"tanda tanya"}},
    {"!", {"tanda seru"}},
    {":", {"titik dua"}},
    {";", {"titik koma"}},
    {"\"", {"tanda kutip", "buka kutip", "tutup kutip"}},
    {"(", {"kurung buka"}},
    {")", {"kurung tutup"}},
    {"-", {"tanda hubung"}},
    {"\u2014", {"tanda pisah"}},
    {"...", {"titik titik titik"}},
    {"/", {"garis miring"}},
    {"@", {"at"}},
    {"\n", {"baris baru"}},
    {"\n\n", {"paragraf baru"}},
};

// Vietnamese
constexpr MarkRow kViRows[] = {
    {".", {"chấm"}},
    {",", {"phẩy"}},
    {"?", {"chấm hỏi"}},
    {"!", {"chấm than"}},
    {":", {"hai chấm"}},
    {";", {"chấm phẩy"}},
    {"\"", {"ngoặc kép", "mở ngoặc kép", "đóng ngoặc kép"}},
    {"(", {"ngoặc đơn", "mở ngoặc"}},
    {")", {"đóng ngoặc"}},
    {"-", {"gạch ngang"}},
    {"\u2014", {"gạch dài"}},
    {"...", {"ba chấm"}},
    {"/", {"gạch chéo"}},
    {"@", {"a còng"}},
    {"\n", {"xuống dòng"}},
    {"\n\n", {"đoạn mới"}},
};

// Thai
constexpr MarkRow kThRows[] = {
    {".", {"จุด"}},
    {",", {"จุลภาค", "ลูกน้ำ"}},
    {"?", {"เครื่องหมายคำถาม"}},
    {"!", {"เครื่องหมายอัศเจรีย์"}},
    {":", {"ทวิภาค"}},
    {";", {"อัฒภาค"}},
    {"\"", {"เครื่องหมายคำพูด", "อัญประกาศ"}},
    {"(", {"วงเล็บเปิด"}},
    {")", {"วงเล็บปิด"}},
    {"-", {"ขีดกลาง"}},
    {"...", {"จุดไข่ปลา"}},
    {"\n", {"ขึ้นบรรทัดใหม่"}},
    {"\n\n", {"ย่อหน้าใหม่"}},
};

// Hebrew
constexpr MarkRow kHeRows[] = {
    {".", {"נקודה"}},
    {",", {"פסיק"}},
    {"?", {"סימן שאלה"}},
    {"!", {"סימן קריאה"}},
    {":", {"נקודתיים"}},
    {";", {"נקודה פסיק"}},
    {"\"", {"מרכאות", "פתח מרכאות", "סגור מרכאות"}},
    {"(", {"סוגריים", "פתח סוגריים"}},
    {")", {"סגור סוגריים"}},
    {"-", {"מקף"}},
    {"\u2014", {"קו מפריד"}},
    {"...", {"שלוש נקודות"}},
    {"/", {"לוכסן"}},
    {"@", {"שטרודל"}},
    {"\n", {"שורה חדשה"}},
    {"\n\n", {"פסקה חדשה"}},
};

// Catalan
constexpr MarkRow kCaRows[] = {
    {".", {"punt"}},
    {",", {"coma"}},
    {"?", {"signe d'interrogació", "interrogació"}},
    {"!", {"signe d'exclamació", "exclamació"}},
    {":", {"dos punts"}},
    {";", {"punt i coma"}},
    {"\"", {"cometes", "obrir cometes", "tancar cometes"}},
    {"(", {"parèntesi", "obrir parèntesi"}},
    {")", {"tancar parèntesi"}},
    {"-", {"guionet"}},
    {"\u2014", {"guió llarg"}},
    {"...", {"punts suspensius"}},
    {"/", {"barra"}},
    {"@", {"arrova"}},
    {"\n", {"línia nova"}},
    {"\n\n", {"paràgraf nou"}},
};

// Slovak
constexpr MarkRow kSkRows[] = {
    {".", {"bodka"}},
    {",", {"čiarka"}},
    {"?", {"otáznik"}},
    {"!", {"výkričník"}},
    {":", {"dvojbodka"}},
    {";", {"bodkočiarka"}},
    {"\"", {"úvodzovky", "otvoriť úvodzovky", "zatvoriť úvodzovky"}},
    {"(", {"zátvorka", "otvoriť zátvorku"}},
    {")", {"zatvoriť zátvorku"}},
    {"-", {"pomlčka"}},
    {"\u2014", {"dlhá pomlčka"}},
    {"...", {"tri bodky"}},
    {"/", {"lomka"}},
    {"@", {"zavináč"}},
    {"\n", {"nový riadok"}},
    {"\n\n", {"nový odsek"}},
};

// Croatian
constexpr MarkRow kHrRows[] = {
    {".", {"točka"}},
    {",", {"zarez"}},
    {"?", {"upitnik"}},
    {"!", {"uskličnik"}},
    {":", {"dvotočka"}},
    {";", {"točka zarez"}},
    {"\"", {"navodnici", "otvori navodnike", "zatvori navodnike"}},
    {"(", {"zagrada", "otvori zagradu"}},
    {")", {"zatvori zagradu"}},
    {"-", {"crtica"}},
    {"\u2014", {"duga crtica"}},
    {"...", {"tri točke"}},
    {"/", {"kosa crta"}},
    {"@", {"at znak"}},
    {"\n", {"novi red"}},
    {"\n\n", {"novi odlomak"}},
};

// Bulgarian
constexpr MarkRow kBgRows[] = {
    {".", {"точка"}},
    {",", {"запетая"}},
    {"?", {"въпросителен знак"}},
    {"!", {"удивителен знак"}},
    {":", {"двоеточие"}},
    {";", {"точка и запетая"}},
    {"\"", {"кавички", "отвори кавички", "затвори кавички"}},
    {"(", {"скоба", "отвори скоба"}},
    {")", {"затвори скоба"}},
    {"-", {"тире"}},
    {"\u2014", {"дълго тире"}},
    {"...", {"многоточие"}},
    {"/", {"наклонена черта"}},
    {"@", {"кльомба"}},
    {"\n", {"нов ред"}},
    {"\n\n", {"нов абзац"}},
};

// Malay
constexpr MarkRow kMsRows[] = {
    {".", {"noktah"}},
    {",", {"koma"}},
    {"?", {"tanda soal"}},
    {"!", {"tanda seru"}},
    {":", {"titik bertindih"}},
    {";", {"koma bertitik"}},
    {"\"", {"tanda petik", "buka petik", "tutup petik"}},
    {"(", {"kurungan buka"}},
    {")", {"kurungan tutup"}},
    {"-", {"sempang"}},
    {"\u2014", {"sengkang"}},
    {"...", {"titik bertitik"}},
    {"/", {"palang"}},
    {"@", {"at"}},
    {"\n", {"baris baharu"}},
    {"\n\n", {"perenggan baharu"}},
};

// Estonian
constexpr MarkRow kEtRows[] = {
    {".", {"punkt"}},
    {",", {"koma"}},
    {"?", {"küsimärk"}},
    {"!", {"hüüumärk"}},
    {":", {"koolon"}},
    {";", {"semikoolon"}},
    {"\"", {"jutumärgid", "ava jutumärgid", "sulge jutumärgid"}},
    {"(", {"sulg", "ava sulg"}},
    {")", {"sulge sulg"}},
    {"-", {"sidekriips"}},
    {"\u2014", {"mõttekriips"}},
    {"...", {"kolm punkti"}},
    {"/", {"kaldkriips"}},
    {"@", {"ätt-märk"}},
    {"\n", {"uus rida"}},
    {"\n\n", {"uus lõik"}},
};

// Latvian
constexpr MarkRow kLvRows[] = {
    {".", {"punkts"}},
    {",", {"komats"}},
    {"?", {"jautājuma zīme"}},
    {"!", {"izsaukuma zīme"}},
    {":", {"kols"}},
    {";", {"semikols"}},
    {"\"", {"pēdiņas", "atvērt pēdiņas", "aizvērt pēdiņas"}},
    {"(", {"iekava", "atvērt iekavu"}},
    {")", {"aizvērt iekavu"}},
    {"-", {"defise"}},
    {"\u2014", {"domuzīme"}},
    {"...", {"daudzpunkte"}},
    {"/", {"slīpsvītra"}},
    {"@", {"at zīme"}},
    {"\n", {"jauna rinda"}},
    {"\n\n", {"jauna rindkopa"}},
};

// Lithuanian
constexpr MarkRow kLtRows[] = {
    {".", {"taškas"}},
    {",", {"kablelis"}},
    {"?", {"klaustukas"}},
    {"!", {"šauktukas"}},
    {":", {"dvitaškis"}},
    {";", {"kabliataškis"}},
    {"\"", {"kabutės", "atidaryti kabutes", "uždaryti kabutes"}},
    {"(", {"skliaustas", "atidaryti skliaustas"}},
    {")", {"uždaryti skliaustas"}},
    {"-", {"brūkšnelis"}},
    {"\u2014", {"brūkšnys"}},
    {"...", {"daugtaškis"}},
    {"/", {"pasvirasis brūkšnys"}},
    {"@", {"eta"}},
    {"\n", {"nauja eilutė"}},
    {"\n\n", {"nauja pastraipa"}},
};

// Slovenian
constexpr MarkRow kSlRows[] = {
    {".", {"pika"}},
    {",", {"vejica"}},
    {"?", {"vprašaj"}},
    {"!", {"klicaj"}},
    {":", {"dvopičje"}},
    {";", {"podpičje"}},
    {"\"", {"narekovaj", "odpri narekovaj", "zapri narekovaj"}},
    {"(", {"oklepaj", "odpri oklepaj"}},
    {")", {"zapri oklepaj"}},
    {"-", {"vezaj"}},
    {"\u2014", {"pomišljaj"}},
    {"...", {"tropičje"}},
    {"/", {"poševnica"}},
    {"@", {"afna"}},
    {"\n", {"nova vrstica"}},
    {"\n\n", {"nov odstavek"}},
};

// Serbian
constexpr MarkRow kSrRows[] = {
    {".", {"тачка"}},
    {",", {"зарез"}},
    {"?", {"упитник"}},
    {"!", {"узвичник"}},
    {":", {"двотачка"}},
    {";", {"тачка зарез"}},
    {"\"", {"наводници", "отвори наводнике", "затвори наводнике"}},
    {"(", {"заграда", "отвори заграду"}},
    {")", {"затвори заграду"}},
    {"-", {"цртица"}},
    {"\u2014", {"дуга црта"}},
    {"...", {"три тачке"}},
    {"/", {"коса црта"}},
    {"@", {"лудо а"}},
    {"\n", {"нови ред"}},
    {"\n\n", {"нови пасус"}},
};

// The list that decides which languages exist at run time: a row array that is not named here
// compiles but never reaches the map. It has to follow the arrays because it refers to them by
// name. Adding a language therefore takes two steps, a new array above and a new entry here. The
// order of entries does not affect lookups, since the map sorts by code. Each code must appear
// once, because the build keeps the first entry for a code and ignores a later one.
constexpr LanguageRows kLanguages[] = {
    {"en", kEnRows}, {"es", kEsRows}, {"fr", kFrRows}, {"de", kDeRows}, {"it", kItRows}, {"pt", kPtRows},
    {"nl", kNlRows}, {"ja", kJaRows}, {"zh", kZhRows}, {"ko", kKoRows}, {"ru", kRuRows}, {"pl", kPlRows},
    {"sv", kSvRows}, {"tr", kTrRows}, {"ar", kArRows}, {"hi", kHiRows}, {"da", kDaRows}, {"no", kNoRows},
    {"fi", kFiRows}, {"cs", kCsRows}, {"el", kElRows}, {"hu", kHuRows}, {"ro", kRoRows}, {"uk", kUkRows},
    {"id", kIdRows}, {"vi", kViRows}, {"th", kThRows}, {"he", kHeRows}, {"ca", kCaRows}, {"sk", kSkRows},
    {"hr", kHrRows}, {"bg", kBgRows}, {"ms", kMsRows}, {"et", kEtRows}, {"lv", kLvRows}, {"lt", kLtRows},
    {"sl", kSlRows}, {"sr", kSrRows},
};

} // namespace

// Turns the constant rows into the map on the first call and returns the same object on every
// later call. The reference stays valid until static objects are destroyed at program exit, so
// callers can keep it but should not use it from destructors that may run after that. The marks
// and phrases inside are views of string literals, so a copied view remains usable even apart from
// the map. A language that is not listed has no entry, so callers need to handle a failed lookup.
const SpokenPunctuationTable& spokenPunctuationTable()
{
    // A function-local static is initialised when control first passes here, so the cost is paid
    // on first use and not at program start, and no other static object can see the table half
    // built. If several threads arrive together, one runs the lambda while the others wait. If the
    // lambda throws, for instance when memory runs out, the static counts as uninitialised and the
    // next call tries again. The lambda is there so that the map can be filled step by step and
    // still end up const.
    static const SpokenPunctuationTable table = [] {
        // Can be changed only inside this lambda. Once it has become the static table it is const,
        // which is what lets threads read it at the same time without a lock.
        SpokenPunctuationTable languages;
        // One pass builds one map entry. The English pass, for example, reads 31 rows and stores
        // 31 marks under "en"; the Japanese pass reads 12 and stores 12 under "ja".
        for (const LanguageRows& language : kLanguages) {
            // Declared inside the loop so that each language starts with an empty list. The list
            // is moved away at the end of the pass, and a vector kept outside the loop would be
            // left in an unspecified state for the next language.
            std::vector<SpokenMark> marks;
            // Each row yields exactly one mark, so this is the final size and the vector does not
            // reallocate while it is being filled.
            marks.reserve(language.rows.size());
            // Marks keep the order of the rows, and nothing is sorted by phrase length or checked
            // for overlap. Short phrases can therefore come before longer ones that begin with
            // them: in Spanish "punto" (".") stands ahead of "punto y coma" (";"), and in French
            // "point" ahead of "point d'interrogation". Code that searches text with this table
            // has to prefer the longer phrase itself, or "punto y coma" would turn into a full
            // stop followed by two stray words.
            for (const MarkRow& row : language.rows) {
                // Copies only the view of the mark, not its characters, and starts with no
                // phrases. The views rely on the literals living as long as the program, so a mark
                // or phrase built at run time could not be put in the table without someone owning
                // its storage.
                SpokenMark mark{row.mark, {}};
                // Visits all six slots of the row, used or not. For the English "." row that means
                // "period", "full stop" and then four empty views.
                for (std::string_view phrase : row.phrases) {
                    // Keeps the padding out of the result, so the English "." row ends up with two
                    // phrases and not six. An empty phrase that got through would count as found
                    // at every position of any text. The test skips a slot and does not end the
                    // loop, so an empty slot in the middle of a row would not hide the phrases
                    // after it.
                    if (!phrase.empty()) {
                        // Phrases keep their order within the row. All of them lead to the same
                        // mark, and any difference in meaning between them is lost here: "open
                        // quote" and "close quote" both yield a plain double quote in English,
                        // with no record of which side was spoken. Languages that need the two
                        // sides apart use separate rows, as French does for its guillemets and
                        // Japanese for its corner brackets.
                        mark.phrases.push_back(phrase);
                    }
                }
                // Moving hands over the phrase list without copying it. The local is not read
                // again, since the next row declares a new one.
                marks.push_back(std::move(mark));
            }
            // The key is an owned string, while the map's std::less<> comparator still allows
            // lookups by string_view without building one. emplace does not overwrite: if a code
            // were listed twice, the second list would be dropped without any error, and its
            // return value, which would reveal this, is not looked at.
            languages.emplace(std::string(language.code), std::move(marks));
        }
        // Returning the local by name lets the map be built in place or moved, so the languages
        // are not copied on the way into the static.
        return languages;
    }();
    // From the second call on, this is all that happens apart from the check that the static is
    // already initialised.
    return table;
}

} // namespace velmotransform
