#include "accessibility/SystemMenuItem.h"

namespace velm {

namespace {

// Copy, Paste, Cut, Select All per language.
struct TitleRow {
    const char* copy;
    const char* paste;
    const char* cut;
    const char* selectAll;
};

constexpr TitleRow kTitleRows[] = {
    {"Copy", "Paste", "Cut", "Select All"},
    {"拷贝", "粘贴", "剪切", "全选"},
    {"复制", "贴上", "剪下", "选择全部"},
    {"拷貝", "貼上", "剪下", "全選"},
    {"複製", "粘貼", "剪切", "選擇全部"},
    {"コピー", "ペースト", "カット", "すべて選択"},
    {"복사", "붙여넣기", "잘라내기", "모두 선택"},
    {"Copier", "Coller", "Couper", "Tout sélectionner"},
    {"Copiar", "Pegar", "Cortar", "Seleccionar todo"},
    {"Copia", "Incolla", "Taglia", "Seleziona tutto"},
    {"Kopieren", "Einfügen", "Ausschneiden", "Alles auswählen"},
    {"Копировать", "Вставить", "Вырезать", "Выбрать все"},
    {"Kopiëren", "Plakken", "Knippen", "Alles selecteren"},
    {"Kopiér", "Indsæt", "Klip", "Vælg alt"},
    {"Kopiera", "Klistra in", "Klipp ut", "Välj alla"},
    {"Kopioi", "Liitä", "Leikkaa", "Valitse kaikki"},
    {"Αντιγραφή", "Επικόλληση", "Αποκοπή", "Επιλογή όλων"},
    {"Kopyala", "Yapıştır", "Kes", "Tümünü seç"},
    {"Salin", "Tempel", "Potong", "Pilih semua"},
    {"Sao chép", "Dán", "Cắt", "Chọn tất cả"},
    {"คัดลอก", "วาง", "ตัด", "เลือกทั้งหมด"},
    {"Копіювати", "Вставити", "Вирізати", "Вибрати все"},
    {"Kopiuj", "Wklej", "Wytnij", "Zaznacz wszystko"},
    {"Másolás", "Beillesztés", "Kivágás", "Összes kijelölése"},
    {"Kopírovat", "Vložit", "Vyjmout", "Vybrat vše"},
    {"Kopírovať", "Vložiť", "Vystrihnúť", "Vybrať všetko"},
    {"Kopiraj", "Umetni", "Izreži", "Odaberi sve"},
    {"Копирај", "Умеитни", "Исеци", "Одабери све"},
    {"Копиране", "Поставяне", "Изрязване", "Избиране на всички"},
    {"Kopēt", "Ielīmēt", "Izgriezt", "Atlasīt visu"},
    {"Kopijuoti", "Įklijuoti", "Iškirpti", "Pažymėti viską"},
    {"Copiază", "Lipește", "Taie", "Selectează tot"},
    {"העתק", "הדבק", "גזור", "בחר הכל"},
    {"نسخ", "لصق", "قص", "تحديد الكل"},
    {"کپی", "چسباندن", "برش", "انتخاب همه"},
};

QSet<QString> titlesOf(const char* TitleRow::*column)
{
    QSet<QString> titles;
    for (const TitleRow& row : kTitleRows)
        titles.insert(QString::fromUtf8(row.*column));
    return titles;
}

} // namespace

QString rawValue(SystemMenuItem item)
{
    switch (item) {
    case SystemMenuItem::copy: return QStringLiteral("copy:");
    case SystemMenuItem::paste: return QStringLiteral("paste:");
    case SystemMenuItem::cut: return QStringLiteral("cut:");
    case SystemMenuItem::selectAll: return QStringLiteral("selectAll:");
    }
    return {};
}

std::optional<SystemMenuItem> systemMenuItemFromRawValue(const QString& value)
{
    for (SystemMenuItem item : kAllSystemMenuItems)
        if (rawValue(item) == value)
            return item;
    return std::nullopt;
}

QString caseName(SystemMenuItem item)
{
    return rawValue(item).chopped(1);
}

QString commandCharacter(SystemMenuItem item)
{
    switch (item) {
    case SystemMenuItem::copy: return QStringLiteral("C");
    case SystemMenuItem::paste: return QStringLiteral("V");
    case SystemMenuItem::cut: return QStringLiteral("X");
    case SystemMenuItem::selectAll: return QStringLiteral("A");
    }
    return {};
}

const QSet<QString>& localizedTitles(SystemMenuItem item)
{
    static const QSet<QString> copy = titlesOf(&TitleRow::copy);
    static const QSet<QString> paste = titlesOf(&TitleRow::paste);
    static const QSet<QString> cut = titlesOf(&TitleRow::cut);
    static const QSet<QString> selectAll = titlesOf(&TitleRow::selectAll);
    switch (item) {
    case SystemMenuItem::copy: return copy;
    case SystemMenuItem::paste: return paste;
    case SystemMenuItem::cut: return cut;
    case SystemMenuItem::selectAll: break;
    }
    return selectAll;
}

bool isLocalizedTitle(SystemMenuItem item, const std::optional<QString>& title)
{
    return title && localizedTitles(item).contains(*title);
}

} // namespace velm
