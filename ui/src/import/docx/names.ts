// The namespaces of a WordprocessingML package (the transitional form, which word processors write).

export const W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
export const M = "http://schemas.openxmlformats.org/officeDocument/2006/math";
export const MC = "http://schemas.openxmlformats.org/markup-compatibility/2006";
export const DC = "http://purl.org/dc/elements/1.1/";
export const REL = "http://schemas.openxmlformats.org/package/2006/relationships";
