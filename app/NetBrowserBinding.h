#pragma once
// Connects the network browser's view to its handlers: pointer, keys, focus, clicks, tooltips,
// drawing, header clicks and scrolling.

class GridView;
class NetBrowserHandlers;

void BindNetBrowserView(NetBrowserHandlers& handlers, GridView& view);
