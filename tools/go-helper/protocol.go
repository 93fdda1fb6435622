// The helper's side of the pipe protocol.
//
// A frame, in both directions, is a 4-byte big-endian payload length, an
// 8-byte big-endian request id and the payload, one JSON object. The helper
// first writes a hello frame (id 0)
// {"hello": "quillmorph-go-helper", "version": N, "go": runtime version};
// then it reads request frames and answers each with one frame under the
// request's id, in whatever order the answers are ready. An answer frame's
// payload is {"answer": {...}} or {"error": "go helper: ..."}. Requests are served
// concurrently. The helper ends when its standard input closes.
package main

import (
	"bufio"
	"encoding/binary"
	"encoding/json"
	"fmt"
	"go/build"
	"io"
	"os"
	"runtime"
	"runtime/debug"
	"sync"
)

// protocolVersion changes whenever a request or answer changes shape.
const protocolVersion = 1

// maxRequestBytes bounds one request frame.
const maxRequestBytes = 512 << 20

type hello struct {
	Hello   string `json:"hello"`
	Version int    `json:"version"`
	Go      string `json:"go"`
}

// request asks for one file to be parsed and checked.
type request struct {
	ID   int64             `json:"-"`
	Op   string            `json:"op"`   // "check"
	File string            `json:"file"` // the file name as the caller has it; may be empty
	Text []byte            `json:"text"` // the source text (base64 in JSON)
	Dir  string            `json:"dir"`  // absolute working directory of the caller
	Env  map[string]string `json:"env"`  // the caller's variables that are set
}

type response struct {
	ID     int64   `json:"-"`
	Answer *answer `json:"answer,omitempty"`
	Error  string  `json:"error,omitempty"`
}

type frameWriter struct {
	mu sync.Mutex
	w  *bufio.Writer
}

func (fw *frameWriter) write(id int64, v interface{}) error {
	data, err := marshalFrame(v)
	if err != nil {
		return err
	}
	var head [12]byte
	if uint64(len(data)) > 0xffffffff {
		return fmt.Errorf("frame of %d bytes too long", len(data))
	}
	binary.BigEndian.PutUint32(head[:4], uint32(len(data)))
	binary.BigEndian.PutUint64(head[4:], uint64(id))
	fw.mu.Lock()
	defer fw.mu.Unlock()
	if _, err := fw.w.Write(head[:]); err != nil {
		return err
	}
	if _, err := fw.w.Write(data); err != nil {
		return err
	}
	return fw.w.Flush()
}

// marshalFrame writes a payload. An answer's node list, already JSON, is
// spliced in rather than passed through the encoder, which would copy and
// re-validate the largest part of the frame.
func marshalFrame(v interface{}) ([]byte, error) {
	resp, ok := v.(*response)
	if !ok || resp.Answer == nil || len(resp.Answer.Nodes) == 0 {
		return json.Marshal(v)
	}
	nodes := resp.Answer.Nodes
	resp.Answer.Nodes = nil
	rest, err := json.Marshal(resp.Answer)
	resp.Answer.Nodes = nodes
	if err != nil {
		return nil, err
	}
	out := make([]byte, 0, len(nodes)+len(rest)+32)
	out = append(out, `{"answer":{"nodes":`...)
	out = append(out, nodes...)
	if len(rest) > 2 {
		out = append(out, ',')
		out = append(out, rest[1:]...)
	} else {
		out = append(out, '}')
	}
	return append(out, '}'), nil
}

func readFrame(r io.Reader) (int64, []byte, error) {
	var head [12]byte
	if _, err := io.ReadFull(r, head[:]); err != nil {
		return 0, nil, err
	}
	n := binary.BigEndian.Uint32(head[:4])
	id := int64(binary.BigEndian.Uint64(head[4:]))
	if n > maxRequestBytes {
		return 0, nil, fmt.Errorf("request frame of %d bytes exceeds %d", n, maxRequestBytes)
	}
	data := make([]byte, n)
	if _, err := io.ReadFull(r, data); err != nil {
		return 0, nil, err
	}
	return id, data, nil
}

// serve answers one request; a panic fails that request only.
func serve(fw *frameWriter, id int64, data []byte) {
	req := request{ID: id}
	resp := response{ID: id}
	func() {
		defer func() {
			if p := recover(); p != nil {
				resp.Answer = nil
				resp.Error = fmt.Sprintf("go helper: panic: %v", p)
				fmt.Fprintf(os.Stderr, "go helper: panic in request %d: %v\n%s", req.ID, p, debug.Stack())
			}
		}()
		if err := json.Unmarshal(data, &req); err != nil {
			resp.Error = "go helper: bad request: " + err.Error()
			return
		}
		switch req.Op {
		case "check":
			resp.Answer = check(&req)
		case "panic":
			// Lets tests see that a failing request leaves the others alone.
			panic("requested")
		default:
			resp.Error = fmt.Sprintf("go helper: unknown operation %q", req.Op)
		}
	}()
	if err := fw.write(resp.ID, &resp); err != nil {
		fmt.Fprintf(os.Stderr, "go helper: cannot answer request %d: %v\n", req.ID, err)
		os.Exit(2)
	}
}

func main() {
	out := &frameWriter{w: bufio.NewWriterSize(os.Stdout, 1<<16)}
	if err := out.write(0, hello{Hello: "quillmorph-go-helper", Version: protocolVersion, Go: runtime.Version()}); err != nil {
		os.Exit(2)
	}
	in := bufio.NewReaderSize(os.Stdin, 1<<16)
	for {
		id, data, err := readFrame(in)
		if err != nil {
			if err != io.EOF {
				fmt.Fprintf(os.Stderr, "go helper: %v\n", err)
			}
			break
		}
		go serve(out, id, data)
	}
	// The caller closed the pipe: nobody reads the answers still being made.
	os.Exit(0)
}

// buildGoroot is the Go root of the toolchain that built the helper (set at
// link time); the compiled standard library is read from there.
var buildGoroot string

func init() {
	if buildGoroot != "" {
		build.Default.GOROOT = buildGoroot
	}
}
