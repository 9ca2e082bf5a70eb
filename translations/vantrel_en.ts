<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>CalibInputPageForm</name>
    <message>
        <source>CH1电压(V)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>校准点1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10.0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>校准点2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CH2电压(V)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>负载电压(V)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>负载电流1(120mA档)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>第1点</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>第2点</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>第3点</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>第4点</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>负载电流2(1200mA档)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TVCC电流(mA)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TVCC电压(V)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NTC标定电阻(KΩ)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0.02</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10,0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>校准点3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>100.0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>校准点4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制到其他量程</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CalibOutputPageForm</name>
    <message>
        <source>校准TVCC设置（0-127）电压</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>实测电压(V)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>写入</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>第1点</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>127</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置TVCC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1.26</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>第2点</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>36</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4.44</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>校准DAC(0-4095)输出电压</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>实测电压（mV)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>500</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置DAC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1500</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>第3点</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2500</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>第4点</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3500</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>校准DAC（0-4095）输出电流</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>实测电流 (uA)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>300</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>800</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CalibResetPageForm</name>
    <message>
        <source>按照理论计算值填充校准参数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>初始化校准参数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>初始化话后需要重新进行模拟量校准，否则误差很大</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>color: rgb(255, 0, 0);</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>test</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LuaPageForm</name>
    <message>
        <source>打开文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>下载Lua程序</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>执行</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清屏</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>执行前清屏</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开UDP 监听端口777</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>目前Lua只能在以太网连接下运行</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OutputsPageForm</name>
    <message>
        <source>波形类型：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>频率(Hz)：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>占空比：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>波形个数：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开始输出</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>停止输出</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输出关闭</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>color: blue;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输出</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TVCC输出电压（V）：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>同步时钟</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ScanPageForm</name>
    <message>
        <source>搜索设备</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清屏</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>扫描结果</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CPU ID：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MAC地址：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>硬件版本：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>软件版本：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>本机IP地址：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>子网掩码：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>网关地址：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>本机端口号：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>管理系统IP：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>管理系统端口：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>修改IP参数</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Vantrel多功能开发工具</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>示波器</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QFrame#Panel2 { background-color: rgb(30, 30, 30); }</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CH1:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>color: rgb(0, 255, 255);</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0.000V</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>最小值:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0.000</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>最大值:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>T1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>color: rgb(230, 230, 230);</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>T2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>T2-T1:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0us</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0Hz</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CH2:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>color: rgb(255, 255, 0);</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10.000V</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Y1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Y2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>△CH1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0.00V</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>△CH2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>高度自适应</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>原始大小</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>高度+</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>高度-</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清屏</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>测量模式：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>高侧电流</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>低速多通道</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>采样率：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>100</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>200</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>500</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1K</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2K</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5K</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10K</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>20K</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>50K</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>100K</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>200K</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>500K</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1M</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2M</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5M</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10M</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>20M</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>采样深度：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4K</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8K</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>16K</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>触发通道：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CH1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CH2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>触发模式：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自动触发</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>普通触发</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>单次触发</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>触发边沿：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>下降沿</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>上升沿</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>电流量程：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>120mA</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1.2A</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>触发电平：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>32767</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>触发位置：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>50</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CH1量程</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>±13.8V</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>±6.4V</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>±3.2V</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>±1.6V</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>±800mV</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>±400mV</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>±200mV</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>±100mV</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CH2量程</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自动刷新波形</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>启动采集</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>停止采集</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>模拟量校准</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CH1电压</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>color: red;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>color: gray;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CH2电压</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>负载电压</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>负载电流</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>color: blue;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TVCC电压</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TVCC电流</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NTC电阻</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NTC温度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>X</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Y</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>D9</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>9</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>D8</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>D7</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>7</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>D6</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>6</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>D5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>D4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>D3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>D2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>D1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>D0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>方波/正弦/三角</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>直流电压（mV）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>直流电流（uA）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>逻辑分析仪</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lua小程序</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lua文件路径：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>注释</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lua程序</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>01</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>02</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>03</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>04</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>05</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>06</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>07</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>08</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>09</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>11</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>12</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>13</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>14</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>15</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>16</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>执行结果</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>系统设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>通信接口设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>通信接口：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0-以太网</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1-WiFi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2-USB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP地址：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>192.168.1.211</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置串口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开串口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭串口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>------</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件升级</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>批量自动升级</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>以太网和WiFi搜索</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UDP扫描端口：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>30010</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>帮助</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>操作说明</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开源网址</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ToolButton1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ToolButton2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ToolButton3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ToolButton4</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TFormCalib</name>
    <message>
        <source>模拟量校准</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输入模拟量</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输出模拟量</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清空校准参数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清屏</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>读校准参数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>填充到编辑框</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开校准</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭校准</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Memo1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpgradePageForm</name>
    <message>
        <source>1.打开文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2.进入Boot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3.开始下载</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>终止升级</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复位CPU</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清屏</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
