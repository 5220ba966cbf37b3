#include "graph/stream_types.h"

#include <type_traits>

#include "graph/id.h"
#include "graph/ladder_display/stored_types.h"
#include "graph/node_build/block_node.h"
#include "graph/node_build/connect_node.h"
#include "graph/node_build/edge_info.h"
#include "graph/node_build/graphic_node.h"
#include "graph/node_build/link_data.h"
#include "graph/node_build/txt_node.h"
#include "objstream/objstream.h"

namespace graph {

void RegisterStreamTypes() {
  using ladder_display::GraphicElement;
  using node_build::Editable;
  // The element records; a label is held as itself, never as an element.
  ladder_display::ForEachStoredType([]<class T>(const char* name) {
    if constexpr (std::is_base_of_v<GraphicElement, T>) {
      objstream::RegisterType<T, GraphicElement>(name);
    } else {
      objstream::RegisterType<T>(name);
    }
  });
  objstream::RegisterType<node_build::TxtNode, Editable>("*node_build.TxtNode");
  objstream::RegisterType<node_build::GraphicNode, Editable>("*node_build.GraphicNode");
  objstream::RegisterType<node_build::LinkNode>("*node_build.LinkNode");
  objstream::RegisterType<node_build::BlockNode, Editable>("*node_build.BlockNode");
  objstream::RegisterType<TestingId, Id>("*graph.TestingId");
  objstream::RegisterType<node_build::ConnectNode, Editable>("*node_build.ConnectNode");
  objstream::RegisterType<node_build::EdgeInfo, Editable>("*node_build.EdgeInfo");
}

} // namespace graph
