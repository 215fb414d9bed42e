#include "ProperNounList.h"

#include "TextSupport.h"

#include <unicode/uchar.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace velmotransform {

std::filesystem::path ProperNounList::defaultFile() {
  if (const char* file = std::getenv("VELMOTRANSFORM_WORDS_FILE"); file != nullptr && *file != '\0') {
    return file;
  }
  return "/usr/share/dict/american-english";
}

const ProperNounList& ProperNounList::shared() {
  static const ProperNounList list(defaultFile());
  return list;
}

ProperNounList::ProperNounList(std::filesystem::path file) : m_file(std::move(file)) {}

void ProperNounList::load() const {
  std::call_once(m_loaded, [this] {
    std::ifstream in(m_file);
    std::unordered_set<std::string> lowerCaseWords;
    std::vector<std::string> capitalised;
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line.find('\'') != std::string::npos) {
        continue;
      }
      const icu::UnicodeString word = fromUtf8(line);
      const UChar32 first = word.char32At(0);
      if (u_isUUppercase(first)) {
        // Acronyms (ASAP, NASA) are left out: all capitals says nothing of a name.
        if (word != upperCased(word)) {
          capitalised.push_back(line);
        }
      } else {
        lowerCaseWords.insert(line);
      }
    }
    for (std::string& word : capitalised) {
      if (lowerCaseWords.count(toUtf8(lowerCased(fromUtf8(word)))) == 0) {
        m_names.insert(std::move(word));
      }
    }
  });
}

bool ProperNounList::isName(std::string_view word) const {
  load();
  return m_names.count(std::string(word)) > 0;
}

}  // namespace velmotransform
