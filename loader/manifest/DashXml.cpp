#include "manifest/DashXml.h"

#include <cstring>
#include <memory>

namespace prplay {

namespace {

// xmlNodeGetContent and xmlGetProp return memory the caller must release with xmlFree; the
// unique_ptrs below do so through this.
struct XmlFree {
    void operator()(xmlChar *bytes) const { xmlFree(bytes); }
};

}  // namespace

bool named(const xmlNode *node, const char *name) {
    // The type is tested first because text and comment nodes sit in the same child lists. libxml2
    // keeps the namespace prefix out of node->name.
    return node->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char *>(node->name), name) == 0;
}

// Looks at direct children only, and keeps them in document order.
std::vector<const xmlNode *> children(const xmlNode *parent, const char *name) {
    std::vector<const xmlNode *> found;
    for (const xmlNode *child = parent != nullptr ? parent->children : nullptr; child != nullptr;
         child = child->next) {
        if (named(child, name)) {
            found.push_back(child);
        }
    }
    return found;
}

const xmlNode *child(const xmlNode *parent, const char *name) {
    const std::vector<const xmlNode *> found = children(parent, name);
    return found.empty() ? nullptr : found.front();
}

std::string text(const xmlNode *node) {
    std::unique_ptr<xmlChar, XmlFree> content(xmlNodeGetContent(node));
    return content != nullptr ? reinterpret_cast<const char *>(content.get()) : "";
}

std::string trimmedText(const xmlNode *node) {
    const std::string all = text(node);
    const size_t first = all.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return "";
    }
    return all.substr(first, all.find_last_not_of(" \t\r\n") - first + 1);
}

std::string attribute(const xmlNode *node, const char *name) {
    if (node == nullptr) {
        return "";
    }
    std::unique_ptr<xmlChar, XmlFree> value(
        xmlGetProp(node, reinterpret_cast<const xmlChar *>(name)));
    return value != nullptr ? reinterpret_cast<const char *>(value.get()) : "";
}

}  // namespace prplay
