export { fileExtension, FileBlock } from "./file";
export { imageExtension, ImageBlock } from "./image";
export { MediaBlock, insertMedia, uploadFile, type MediaType } from "./media.svelte";
export { videoExtension, VideoBlock } from "./video";
