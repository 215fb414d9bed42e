#include "WordNetLexicon.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace velmotransform {

namespace {

constexpr std::array<const char*, 4> kIndexFiles = {"index.noun", "index.verb", "index.adj", "index.adv"};
constexpr std::array<const char*, 4> kExceptionFiles = {"noun.exc", "verb.exc", "adj.exc", "adv.exc"};

struct Detachment {
  std::string_view suffix;
  std::string_view ending;
};

// WordNet's detachment rules for inflected forms.
const std::vector<Detachment>& detachments(WordNetLexicon::PartOfSpeech pos) {
  static const std::array<std::vector<Detachment>, 4> rules = {{
      {{"s", ""}, {"ses", "s"}, {"xes", "x"}, {"zes", "z"}, {"ches", "ch"}, {"shes", "sh"}, {"men", "man"},
       {"ies", "y"}},
      {{"s", ""}, {"ies", "y"}, {"es", "e"}, {"es", ""}, {"ed", "e"}, {"ed", ""}, {"ing", "e"}, {"ing", ""}},
      {{"er", ""}, {"est", ""}, {"er", "e"}, {"est", "e"}},
      {},
  }};
  return rules[pos];
}

std::string_view firstField(std::string_view line, char separator) {
  const size_t end = line.find(separator);
  return end == std::string_view::npos ? line : line.substr(0, end);
}

}  // namespace

std::filesystem::path WordNetLexicon::defaultFolder() {
  if (const char* folder = std::getenv("VELMOTRANSFORM_WORDNET_DIR"); folder != nullptr && *folder != '\0') {
    return folder;
  }
  return "/usr/share/wordnet";
}

const WordNetLexicon& WordNetLexicon::shared() {
  static const WordNetLexicon lexicon(defaultFolder());
  return lexicon;
}

WordNetLexicon::WordNetLexicon(std::filesystem::path folder) : m_folder(std::move(folder)) {}

bool WordNetLexicon::SortedFile::load(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  lines.clear();
  size_t pos = 0;
  while (pos < content.size()) {
    size_t end = content.find('\n', pos);
    if (end == std::string::npos) {
      end = content.size();
    }
    // The licence at the top of each index file is indented; data lines are not.
    if (end > pos && content[pos] != ' ') {
      lines.push_back(static_cast<uint32_t>(pos));
    }
    pos = end + 1;
  }
  return true;
}

std::string_view WordNetLexicon::SortedFile::line(size_t index) const {
  const size_t start = lines[index];
  size_t end = content.find('\n', start);
  if (end == std::string::npos) {
    end = content.size();
  }
  return std::string_view(content).substr(start, end - start);
}

std::pair<size_t, size_t> WordNetLexicon::SortedFile::range(std::string_view key, char separator) const {
  auto fieldAt = [&](size_t index) { return firstField(line(index), separator); };
  size_t low = 0;
  size_t high = lines.size();
  while (low < high) {
    const size_t mid = low + (high - low) / 2;
    if (fieldAt(mid) < key) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  size_t end = low;
  while (end < lines.size() && fieldAt(end) == key) {
    ++end;
  }
  return {low, end};
}

void WordNetLexicon::load() const {
  std::call_once(m_loaded, [this] {
    bool all = true;
    for (size_t pos = 0; pos < 4; ++pos) {
      all = m_index[pos].load(m_folder / kIndexFiles[pos]) && all;
      std::ifstream in(m_folder / kExceptionFiles[pos]);
      std::string line;
      while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string inflected;
        std::string base;
        fields >> inflected;
        while (fields >> base) {
          m_exceptions[pos].emplace(inflected, base);
        }
      }
    }
    m_counts.load(m_folder / "cntlist.rev");
    m_available = all;
  });
}

bool WordNetLexicon::isAvailable() const {
  load();
  return m_available;
}

bool WordNetLexicon::inIndex(PartOfSpeech pos, std::string_view lemma) const {
  const auto [begin, end] = m_index[pos].range(lemma, ' ');
  return begin != end;
}

std::vector<std::string> WordNetLexicon::baseForms(PartOfSpeech pos, std::string_view word) const {
  std::vector<std::string> forms;
  auto add = [&](std::string candidate) {
    if (std::find(forms.begin(), forms.end(), candidate) == forms.end() && inIndex(pos, candidate)) {
      forms.push_back(std::move(candidate));
    }
  };
  add(std::string(word));
  const auto [first, last] = m_exceptions[pos].equal_range(std::string(word));
  for (auto it = first; it != last; ++it) {
    add(it->second);
  }
  for (const Detachment& rule : detachments(pos)) {
    if (word.size() > rule.suffix.size() && word.substr(word.size() - rule.suffix.size()) == rule.suffix) {
      std::string candidate(word.substr(0, word.size() - rule.suffix.size()));
      candidate.append(rule.ending);
      add(std::move(candidate));
    }
  }
  return forms;
}

void WordNetLexicon::addCounts(std::string_view lemma, Entry& entry) const {
  const auto [begin, end] = m_counts.range(lemma, '%');
  for (size_t i = begin; i < end; ++i) {
    const std::string_view line = m_counts.line(i);
    const size_t percent = line.find('%');
    const size_t lastSpace = line.rfind(' ');
    if (percent == std::string_view::npos || percent + 1 >= line.size() || lastSpace == std::string_view::npos) {
      continue;
    }
    const int count = std::atoi(std::string(line.substr(lastSpace + 1)).c_str());
    switch (line[percent + 1]) {
      case '1':
        entry.counts[kNoun] += count;
        break;
      case '2':
        entry.counts[kVerb] += count;
        break;
      case '3':
      case '5':
        entry.counts[kAdjective] += count;
        break;
      case '4':
        entry.counts[kAdverb] += count;
        break;
      default:
        break;
    }
  }
}

WordNetLexicon::Entry WordNetLexicon::lookup(std::string_view word) const {
  Entry entry;
  load();
  if (!m_available || word.empty()) {
    return entry;
  }
  for (uint8_t pos = 0; pos < 4; ++pos) {
    const auto forms = baseForms(static_cast<PartOfSpeech>(pos), word);
    if (forms.empty()) {
      continue;
    }
    entry.mask |= static_cast<uint8_t>(1u << pos);
    Entry counts;
    addCounts(forms.front(), counts);
    entry.counts[pos] = counts.counts[pos];
  }
  return entry;
}

}  // namespace velmotransform
