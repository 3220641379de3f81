// DashXml: the few reads of libxml2's tree an MPD needs, by local name
// (MPDs put their elements in the DASH namespace, or cenc:, mspr:).
#pragma once

#include <libxml/tree.h>

#include <string>
#include <vector>

namespace prplay {

bool named(const xmlNode *node, const char *name);
std::vector<const xmlNode *> children(const xmlNode *parent, const char *name);
const xmlNode *child(const xmlNode *parent, const char *name);  // the first; null for none
std::string text(const xmlNode *node);
// The text without the white space around it.
std::string trimmedText(const xmlNode *node);
std::string attribute(const xmlNode *node, const char *name);  // "" when absent

}  // namespace prplay
