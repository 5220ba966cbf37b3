/*
 * Gives each diagram type the name that marks it in the object stream, handing the display types
 * to their own registration first and then adding the node types, the id and the cursor.
 */
#include "graph/stream_types.h"

#include "graph/id.h"
#include "graph/ladder_display/stored_types.h"
#include "graph/node_build/block_node.h"
#include "graph/node_build/connect_node.h"
#include "graph/node_build/cursor.h"
#include "graph/node_build/edge_info.h"
#include "graph/node_build/graphic_node.h"
#include "graph/node_build/link_data.h"
#include "graph/node_build/txt_node.h"
#include "objstream/objstream.h"

namespace graph {

void RegisterStreamTypes() {
  using node_build::Editable;
  // These calls run first because their place counts too: moving this line, or swapping any below
  // it, changes the registration order that stored documents rely on.
  ladder_display::RegisterStreamTypes();
  objstream::RegisterType<node_build::TxtNode, Editable>("*node_build.TxtNode");
  objstream::RegisterType<node_build::GraphicNode, Editable>("*node_build.GraphicNode");
  objstream::RegisterType<node_build::LinkNode>("*node_build.LinkNode");
  objstream::RegisterType<node_build::BlockNode, Editable>("*node_build.BlockNode");
  objstream::RegisterType<TestingId, Id>("*graph.TestingId");
  objstream::RegisterType<node_build::ConnectNode, Editable>("*node_build.ConnectNode");
  objstream::RegisterType<node_build::EdgeInfo, Editable>("*node_build.EdgeInfo");
  objstream::RegisterType<node_build::Cursor>("*node_build.Cursor");
}

} // namespace graph
