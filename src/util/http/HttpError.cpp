/*
 * Keeps the code and description that the class's overrides hand out.
 */
#include "util/http/HttpError.h"

namespace velm {

HttpError::HttpError(Code code, QString description) : m_code(code), m_description(std::move(description)) {}

} // namespace velm
