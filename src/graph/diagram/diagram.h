// The interface through which a diagram window drives its document, whichever its kind, and the
// record of one variable of a unit's interface lists.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ast/variable.h"
#include "graph/node_build/cursor.h"
#include "graph/node_build/interfaces.h"
#include "graph/shape/shape.h"
#include "platform/error.h"

namespace diagram {

// One variable of an input, output, in-out or local list. VarId is the list kind ("in", "out",
// "inout", "local"), "#" and a number that stays with the entry; of Var the page sees Name and
// Type.
struct VarDef {
  std::string VarId;
  ast::ExprVariableDeclareAST Var;
  template <class V> void fields(V& v) {
    v("VarId", "VarId", VarId);
    v("Var", "Var", Var);
  }
  friend bool operator==(const VarDef&, const VarDef&) = default;
};

using VarDefs = std::vector<VarDef>;

class Diagram;
using DiagramPtr = std::shared_ptr<Diagram>;

// The operations stand in the order the window channel knows them by. The channel calls them on
// its connection's thread while it holds platform::diagramStateLock; the factories, the mode
// probe and the export call the document classes directly.
class Diagram {
public:
  virtual ~Diagram() = default;

  // Adds an entry to the list of the kind ("in", "out", "inout", "local") after the anchor.
  virtual void AddMember(const std::string& kind, const std::string& anchor) = 0;
  // Changes the name or type of one entry; key is the entry's id, "#" and the field's name.
  virtual void ChangeMember(const std::string& kind, const std::string& key,
                            const std::string& value) = 0;
  virtual platform::Error CodeGenerate() = 0;
  virtual shape::AreaInfo GetAreaInfo() const = 0;
  virtual std::string GetChanName() const = 0;
  virtual node_build::Cursor GetCursor() const = 0;
  // The list getters hand out the document's own lists: read them within the request.
  virtual const VarDefs& GetInOutList() const = 0;
  virtual const VarDefs& GetInputList() const = 0;
  virtual std::shared_ptr<node_build::Graphic> GetListHead() const = 0;
  virtual const VarDefs& GetLocalList() const = 0;
  virtual const VarDefs& GetOutputList() const = 0;
  virtual std::string GetPOUName() const = 0;
  virtual std::string GetPOUType() const = 0;
  virtual std::string GetWorkDir() const = 0;
  virtual void Layout() = 0;
  // Reads the document file into this document: the document itself, or null when reading
  // failed (what was read before the failure stays).
  virtual DiagramPtr LoadGraph() = 0;
  // Makes the empty document and registers its commands; answers the document itself.
  virtual DiagramPtr NewDiagram() = 0;
  virtual void RemoveMember(const std::string& kind, const std::string& id) = 0;
  virtual platform::Error SaveGraph() = 0;
  virtual void SetAreaInfo(const shape::AreaInfo& area) = 0;
  virtual void SetChanName(const std::string& name) = 0;
  virtual void SetCursor(const node_build::Cursor& cursor) = 0;
  virtual void SetListHead(const std::shared_ptr<node_build::Graphic>& head) = 0;
  virtual void SetPOUName(const std::string& name) = 0;
  virtual void SetPOUType(const std::string& type) = 0;
  virtual void SetWorkDir(const std::string& dir) = 0;
};

} // namespace diagram
