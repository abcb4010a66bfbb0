// The module of Chronavel's page is the plug-in, the layer and the web host,
// all linked from their libraries; main and the page's calls come from the
// web host (host/page.cpp).
